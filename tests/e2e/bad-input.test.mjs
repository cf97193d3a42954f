// Bad input through the window: a sync folder that holds the live database is refused with its
// sentence and the folder in force stays; hostile files offered to the import are refused with
// their sentences and nothing of them is merged; a note holding markup shows as text wherever
// a note is shown.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { bridge, tempHome, until } from './lib/app.mjs';
import { oneProgram } from './lib/scenario.mjs';
import {
  By,
  Key,
  answerChooser,
  byText,
  clickWhenReady,
  goTo,
  menu,
  openDialog,
  openSettings,
  press,
  runFromPalette,
  selectVerse,
  typeText,
  uncover,
  writeNote,
} from './lib/ui.mjs';

const VERSE = 43003016;
const NOTE = 'Keep <b>bold</b> and <img src=x onerror="document.title=\'taken\'"> as they were typed';
let app;
const {
  folders: [files],
} = oneProgram('bad-input', { folders: 1, started: (a) => (app = a) });

const paneText = async () => (await openDialog(app))?.text ?? '';
const alerts = () => app.read(() => [...document.querySelectorAll('[role="dialog"] [role="alert"]')].map((a) => a.textContent));
const closeDialog = async () => {
  await press(app, Key.ESCAPE);
  await until('the dialog to close', async () => (await openDialog(app)) === null);
};

test('a sync folder holding the live database is refused with its sentence, and the folder in force stays', async () => {
  const good = path.join(files, 'shared');
  fs.mkdirSync(good);
  await openSettings(app, 'Sync');
  await answerChooser(app, () => clickWhenReady(() => app.driver.findElement(byText('button', 'Choose a folder…'))), good);
  await until('the folder in force', async () => (await paneText()).includes(good) && /This device/.test(await paneText()));
  // Any entry of those names counts, whatever its type (no folder inside: the chooser would
  // take a Return given again for the first folder in the list).
  for (const [entry, make] of [
    ['ostrane.sqlite', (p) => fs.writeFileSync(p, 'SQLite format 3\0')],
    ['ostrane.sqlite-wal', (p) => execFileSync('mkfifo', [p])],
  ]) {
    const bad = path.join(files, `holds-${entry}`);
    fs.mkdirSync(bad);
    make(path.join(bad, entry));
    await answerChooser(app, () => clickWhenReady(() => app.driver.findElement(byText('button', 'Change…'))), bad);
    const said = await until('the refusal', async () => (await alerts()).find((a) => a.includes(bad)));
    assert.equal(
      said,
      `${bad} contains ${entry}. The live annotations database must never sit in a synced folder: a cloud drive can corrupt an open SQLite file and can clobber it with another device's copy. Choose a different folder — Ostrane will write its own sync file there.`,
    );
    const text = await paneText();
    assert.ok(text.includes(good), text);
    assert.ok(fs.readdirSync(bad).every((n) => n === entry), 'nothing was written into the refused folder');
  }
  await app.screenshot('sync-folder-refused');
  await closeDialog();
});

test('a note holding markup shows as text in the margin, the verse sheet, the Library and search', async () => {
  const title = await app.read(() => document.title);
  await goTo(app, 'jn 3 16', 43003);
  await writeNote(app, VERSE, NOTE);
  // What a place shows of the note, and whether markup became elements anywhere in the page.
  const shown = (selector) =>
    app.read(
      (sel) => ({
        texts: [...document.querySelectorAll(sel)].map((e) => e.textContent),
        elements: document.querySelectorAll('img[src="x"], [onerror]').length + [...document.querySelectorAll('b')].filter((b) => b.textContent === 'bold').length,
      }),
      selector,
    );
  const places = {};

  await runFromPalette(app, 'view.notesMargin', 'Notes Margin');
  places.margin = await until('the note in the margin', async () => {
    const s = await shown('.qw-rail-note-body');
    return s.texts.length > 0 ? s : null;
  });

  await selectVerse(app, VERSE);
  await press(app, Key.ENTER);
  places.sheet = await until('the note in the verse sheet', async () => {
    const s = await shown('[role="dialog"] .qw-chrome-note-body');
    return s.texts.length > 0 ? s : null;
  });
  await uncover(app);

  await press(app, Key.CONTROL, Key.SHIFT, 'D');
  await clickWhenReady(() => app.driver.findElement(By.xpath('//*[@role="tab"][normalize-space()="Notes"]')));
  places.library = await until('the note in the Library', async () => {
    const s = await shown('[role="dialog"]');
    return s.texts.some((t) => t.includes('Keep')) ? s : null;
  });
  await app.screenshot('library-notes-markup');
  await uncover(app);

  await press(app, Key.CONTROL, 'f');
  await until('the search field', () => app.read(() => document.activeElement?.tagName === 'INPUT'));
  await typeText(app, 'bold');
  places.search = await until('the note among the search results', async () => {
    const s = await shown('[role="group"][aria-label="Notes"] [role="option"]');
    return s.texts.some((t) => t.includes('<b>')) ? s : null;
  });
  await uncover(app);

  for (const [where, s] of Object.entries(places)) {
    assert.equal(s.elements, 0, `markup became elements (${where})`);
    assert.ok(
      s.texts.some((t) => t.includes(where === 'search' ? '<b>bold</b>' : NOTE)),
      `${where}: ${JSON.stringify(s.texts)}`,
    );
  }
  assert.equal(await app.read(() => document.title), title);
});

// A file of another device, cut short: whole, it would bring a highlight and a note.
function truncatedExport() {
  const scratch = tempHome('bad-input-peer');
  const whole = path.join(files, 'whole.json');
  bridge(path.join(scratch, 'data'), [
    { cmd: 'setHighlight', args: { args: { startVerseId: 1001001, endVerseId: 1001001, color: 'sage' } } },
    { grant: 'save', path: whole },
    { cmd: 'exportAnnotations', args: { path: whole } },
  ]);
  fs.rmSync(scratch, { recursive: true, force: true });
  const text = fs.readFileSync(whole, 'utf8');
  assert.match(text, /1001001/);
  const cut = path.join(files, 'cut.json');
  fs.writeFileSync(cut, text.slice(0, Math.floor(text.length * 0.7)));
  return cut;
}

function fifo() {
  const p = path.join(files, 'pipe.json');
  execFileSync('mkfifo', [p]);
  return p;
}

// 1 MB of arrays inside arrays.
function deep() {
  const p = path.join(files, 'deep.json');
  const half = 512 * 1024;
  const buf = Buffer.alloc(2 * half, '[');
  buf.fill(']', half);
  fs.writeFileSync(p, buf);
  return p;
}

// Sparse: its size alone is what the import looks at before reading.
function huge() {
  const p = path.join(files, 'huge.json');
  fs.writeFileSync(p, '{');
  fs.truncateSync(p, 64 * 1024 * 1024 + 1);
  return p;
}

test('hostile files offered to the import are refused, each with its sentence', async () => {
  const toasts = () => app.read(() => document.querySelector('.qw-chrome-toasts')?.innerText ?? '');
  for (const [what, make, sentence] of [
    ['a truncated export', truncatedExport, /Not imported — unreadable JSON: EOF while parsing .* at line \d+ column \d+/],
    ['a FIFO', fifo, /The import failed — I\/O error: not a regular file/],
    ['1 MB of nesting', deep, /Not imported — unreadable JSON: recursion limit exceeded at line 1 column \d+/],
    ['a file larger than any export', huge, /The import failed — \S*huge\.json is larger than 64 MB, more than any annotations file holds, so it was not read\./],
  ]) {
    const file = make();
    await openSettings(app, 'Sync');
    await answerChooser(app, () => clickWhenReady(() => app.driver.findElement(byText('button', 'Import…'))), file);
    const said = await until(`the refusal of ${what}`, async () => {
      const t = await toasts();
      return sentence.test(t) ? t : null;
    });
    assert.match(said, sentence);
    if (what === 'a FIFO') await app.screenshot('import-refused');
    await closeDialog();
  }
});

test('afterwards the engine holds the note alone, the folder in force, and no error line', async () => {
  await menu(app, [], ['Up']);
  await app.waitForExit();
  const [highlights, notes, bookmarks, status] = bridge(app.dataDir, [
    { cmd: 'listAllHighlights', args: {} },
    { cmd: 'listAllNotes', args: {} },
    { cmd: 'listBookmarks', args: {} },
    { cmd: 'getSyncStatus', args: {} },
  ]).filter((r) => !('event' in r));
  assert.deepEqual(highlights.ok, []);
  assert.deepEqual(
    notes.ok.map((e) => [e.reference, e.note.body]),
    [['John 3:16', { kind: 'text', text: NOTE }]],
  );
  assert.deepEqual(bookmarks.ok, []);
  assert.equal(status.ok.folder, path.join(files, 'shared'));
  assert.deepEqual(app.errorLines(), []);
});
