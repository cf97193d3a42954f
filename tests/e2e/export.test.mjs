// Export through the save dialog: records brought in through the window's own import are written
// as JSON and as Markdown to paths typed into GTK's file chooser, and the files are the engine's
// own exports of the same data folder; a chooser put away writes nothing and says nothing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { bridge, launch, tempHome, until } from './lib/app.mjs';
import { Key, answerChooser, press, runFromPalette, skipTour } from './lib/ui.mjs';

const home = tempHome('export');
const out = fs.mkdtempSync(path.join(home, 'out-'));
let app;

const answersOf = (lines) => lines.filter((l) => l.event === undefined);

// A store of another device with a little of everything the exports carry: highlights whole and
// in part, one deleted, notes on a verse, a chapter and a book (one holding lines that Markdown
// would read as blocks), a labelled bookmark in a group and one without a label.
function seedFile() {
  const seedDir = tempHome('export-seed');
  const file = path.join(seedDir, 'seed.json');
  const note = (target, text) => ({ cmd: 'upsertNote', args: { args: { target, body: { kind: 'text', text } } } });
  // Events the writes emit come as lines of their own; only the answers are kept.
  const answers = answersOf(bridge(seedDir, [
    { cmd: 'setHighlight', args: { args: { startVerseId: 43003016, endVerseId: 43003016, color: 'amber' } } },
    { cmd: 'setHighlight', args: { args: { startVerseId: 1001001, endVerseId: 1001001, startOffset: 3, endOffset: 12, color: 'sky' } } },
    { cmd: 'setHighlight', args: { args: { startVerseId: 19023001, endVerseId: 19023001, color: 'rose' } } },
    { cmd: 'clearHighlight', args: { range: { startVerseId: 19023001, endVerseId: 19023001 } } },
    note({ scope: 'verse', verseId: 43003016 }, '# not a heading\n1. not a list\n    kept <b>as</b> written'),
    note({ scope: 'chapter', book: 43, chapter: 3 }, 'On the night visit.'),
    note({ scope: 'book', book: 43 }, 'Signs and sayings.'),
    { cmd: 'setBookmark', args: { args: { verseId: 19023001, label: 'The shepherd\nline', on: true } } },
    { cmd: 'setBookmark', args: { args: { verseId: 45008028, label: '', on: true } } },
    { cmd: 'setBookmarkGroup', args: { args: { id: null, name: 'Comfort', delete: false } } },
  ]));
  const failed = answers.filter((a) => a.err !== undefined);
  assert.deepEqual(failed, [], 'the seed store refused a write');
  const group = answers[answers.length - 1].ok;
  const shepherd = answers[answers.length - 3].ok;
  const [member, , exported] = answersOf(bridge(seedDir, [
    { cmd: 'setBookmarkGroupMember', args: { args: { groupId: group.id, bookmarkId: shepherd.id, on: true } } },
    { grant: 'save', path: file },
    { cmd: 'exportAnnotations', args: { path: file } },
  ]));
  assert.ok(member.ok && exported.ok, JSON.stringify([member, exported]));
  return file;
}

// The exportedAt member is the clock at the moment of each export, so two exports of the same
// store differ in it and nowhere else; it is set to 0 in both texts before they are compared.
const withoutExportTime = (text) => {
  assert.match(text, /^ {2}"exportedAt": \d+,$/m);
  return text.replace(/^( {2}"exportedAt": )\d+,$/m, '$10,');
};

const toastText = () => app.read(() => document.querySelector('.qw-chrome-toasts')?.innerText ?? '');
const toasts = () => app.read(() => [...document.querySelectorAll('.qw-chrome-toast-message')].map((t) => t.textContent));

// Runs an export command from the palette and answers its chooser with the path.
async function exportThroughChooser(id, words, filePath) {
  await answerChooser(app, () => runFromPalette(app, id, words), filePath);
}

before(async () => {
  const seed = seedFile();
  app = await launch({ home });
  await app.waitForChapter();
  await skipTour(app);
  await answerChooser(app, () => runFromPalette(app, 'annotate.importNotes', 'Import Notes'), seed);
  await until('the import to be told', async () => /Merged \d+ highlights and \d+ notes\./.test(await toastText()));
});
after(async () => {
  await app?.close();
});

test('the JSON export through the save dialog is the engine export of the same store', async () => {
  const file = path.join(out, 'annotations.json');
  await exportThroughChooser('annotate.exportNotes', 'Export Notes', file);
  await until('the export to be told', async () => /Exported 3 highlights, 3 notes and 2 bookmarks\./.test(await toastText()));
  const engineFile = path.join(out, 'engine.json');
  const [, answer] = answersOf(bridge(app.dataDir, [{ grant: 'save', path: engineFile }, { cmd: 'exportAnnotations', args: { path: engineFile } }]));
  assert.ok(answer.ok, JSON.stringify(answer));
  const shown = fs.readFileSync(file, 'utf8');
  assert.equal(withoutExportTime(shown), withoutExportTime(fs.readFileSync(engineFile, 'utf8')));
  const parsed = JSON.parse(shown);
  assert.equal(parsed.highlights.filter((h) => h.deletedAt !== null).length, 1, 'the deleted highlight travels as a tombstone');
  assert.deepEqual(parsed.bookmarkGroups.map((g) => g.name), ['Comfort']);
  assert.equal(parsed.groupItems.length, 1);
  assert.deepEqual(app.errorLines(), []);
});

test('the Markdown export replaces a file the user agreed to replace with the engine text', async () => {
  const file = path.join(out, 'notes.md');
  fs.writeFileSync(file, 'an older file of the same name\n');
  await exportThroughChooser('annotate.exportMarkdown', 'Export as Markdown', file);
  await until('the export to be told', async () => /Wrote 2 highlights, 3 notes and 2 bookmarks as Markdown\./.test(await toastText()));
  const engineFile = path.join(out, 'engine.md');
  const [, answer] = answersOf(bridge(app.dataDir, [{ grant: 'save', path: engineFile }, { cmd: 'exportMarkdown', args: { path: engineFile, currentBook: false } }]));
  assert.ok(answer.ok, JSON.stringify(answer));
  const shown = fs.readFileSync(file, 'utf8');
  assert.equal(shown, fs.readFileSync(engineFile, 'utf8'));
  for (const line of ['## John 3:16', '\\# not a heading', '1\\. not a list', '- Bookmarked: The shepherd line', '## John'])
    assert.ok(shown.split('\n').includes(line), `no line "${line}" in:\n${shown}`);
  assert.deepEqual(app.errorLines(), []);
});

test('a save dialog put away writes nothing and shows no error', async () => {
  const before = fs.readdirSync(out).sort();
  const toastsBefore = await toasts();
  await answerChooser(app, () => runFromPalette(app, 'annotate.exportMarkdown', 'Export as Markdown'), null);
  // The page hears of the cancel before these keys reach it: a toast it made for the cancel
  // would be up once the palette has opened.
  await press(app, Key.CONTROL, 'k');
  await until('the palette', () => app.read(() => document.querySelector('[role="listbox"][aria-label="Commands"]') !== null));
  await press(app, Key.ESCAPE);
  assert.deepEqual(fs.readdirSync(out).sort(), before);
  const added = (await toasts()).filter((t) => !toastsBefore.includes(t));
  assert.deepEqual(added, [], 'a toast after the cancel');
  assert.deepEqual(app.errorLines(), []);
});
