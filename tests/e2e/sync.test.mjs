// Two devices: two programs, each with its own data folder and login name, pointed through
// Settings at one shared folder. A highlight and a note made in one reach the other's screen
// through the folder; a deletion made there comes back; afterwards both engines hold the same
// records and nothing more.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { bridge, launch, tempFolder, tempHome, until } from './lib/app.mjs';
import {
  answerChooser,
  byText,
  clickWhenReady,
  goTo,
  menu,
  openDialog,
  openSettings,
  paintedHighlight,
  press,
  Key,
  skipTour,
  uncover,
  verseAction,
  writeNote,
} from './lib/ui.mjs';

const VERSE = 43003016;
const NOTE = 'Written on the first device';
const shared = tempFolder('sync');
let one;
let two;
const took = {};

before(async () => {
  [one, two] = await Promise.all(
    [
      ['sync-one', 'reader-one'],
      ['sync-two', 'reader-two'],
    ].map(async ([name, user]) => {
      const app = await launch({ home: tempHome(name), env: { USER: user } });
      await app.waitForChapter();
      await skipTour(app);
      return app;
    }),
  );
});
after(async () => {
  await Promise.all([one?.close(), two?.close()]);
});
process.on('exit', () => {
  for (const dir of [shared, one?.home, two?.home]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
});

// Seconds from `since` (the first click of the change) until fn() holds on the other device,
// polled; printed at the end.
async function timeUntil(key, what, fn, since) {
  await until(what, fn, { tries: 240, every: 250 });
  took[key] = (Date.now() - since) / 1000;
}

const railNotes = (app) => app.read(() => [...document.querySelectorAll('.qw-rail-note-body')].map((b) => b.textContent));

test('each device takes the shared folder in Settings, answered in the folder chooser', async () => {
  for (const app of [one, two]) {
    await openSettings(app, 'Sync');
    await answerChooser(app, () => clickWhenReady(() => app.driver.findElement(byText('button', 'Choose a folder…'))), shared);
    const pane = await until('the folder to be shown', async () => {
      const d = await openDialog(app);
      return d && d.text.includes(shared) && /This device/.test(d.text) ? d.text : null;
    });
    assert.doesNotMatch(pane, /Off\. Your notes/);
    await press(app, Key.ESCAPE);
    await until('Settings to close', async () => (await openDialog(app)) === null).catch(async (e) => {
      const at = await app.read(() => document.activeElement?.outerHTML.slice(0, 120));
      throw new Error(`${e.message}; the focus on ${at}`);
    });
  }
  // Each writes its own file there on its next tick.
  const files = await until('both own files', () => {
    const f = fs.readdirSync(shared).filter((n) => n.endsWith('.ostrane-annotations.json'));
    return f.length === 2 ? f : null;
  });
  assert.equal(files.length, 2);
});

test('a highlight made on the first device is painted on the second', async () => {
  await Promise.all([goTo(one, 'jn 3 16', 43003), goTo(two, 'jn 3 16', 43003)]);
  assert.equal(await paintedHighlight(two, VERSE), null);
  const made = Date.now();
  await verseAction(one, VERSE, 'Highlight, ', async () => (await paintedHighlight(one, VERSE)) !== null);
  const colour = await paintedHighlight(one, VERSE);
  await uncover(one);
  await timeUntil('highlight', 'the highlight on the second device', async () => (await paintedHighlight(two, VERSE)) === colour, made);
});

test('a note written on the first device shows in the second one\'s notes margin', async () => {
  await uncover(two);
  await press(two, Key.CONTROL, 'k');
  await until('the palette', () => openDialog(two));
  await two.driver.actions({ async: true }).sendKeys('Notes Margin').perform();
  await until('the Notes Margin row', () =>
    two.read(() => [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes('Notes Margin'))),
  );
  await press(two, Key.ENTER);
  await until('the notes margin', () => two.read(() => document.querySelector('.qw-rail') !== null));
  assert.deepEqual(await railNotes(two), []);
  const made = Date.now();
  await writeNote(one, VERSE, NOTE);
  await timeUntil('note', 'the note on the second device', async () => (await railNotes(two)).includes(NOTE), made);
});

test('the highlight removed on the second device goes from the first', async () => {
  const made = Date.now();
  await verseAction(two, VERSE, 'Remove highlight', async () => (await paintedHighlight(two, VERSE)) === null);
  await uncover(two);
  await timeUntil('deletion', 'the highlight to go from the first device', async () => (await paintedHighlight(one, VERSE)) === null, made);
  // The note stays where it was on both.
  assert.deepEqual(await railNotes(two), [NOTE]);
  console.log(`sync: from the click to the other screen, in seconds: ${JSON.stringify(took)}`);
});

test('both engines hold the same records afterwards, and nothing else', async () => {
  // Both leave through File > Exit, as users do.
  for (const app of [one, two]) {
    await menu(app, [], ['Up']);
    await app.waitForExit();
  }
  const lists = (app) =>
    bridge(app.dataDir, [
      { cmd: 'listAllHighlights', args: {} },
      { cmd: 'listAllNotes', args: {} },
      { cmd: 'listBookmarks', args: {} },
      { cmd: 'listBookmarkGroups', args: {} },
      { cmd: 'getSyncStatus', args: {} },
    ]).filter((r) => !('event' in r));
  const [h1, n1, b1, g1, s1] = lists(one);
  const [h2, n2, b2, g2, s2] = lists(two);
  assert.deepEqual(h1.ok, h2.ok);
  assert.deepEqual(n1.ok, n2.ok);
  assert.equal(h1.ok.filter((e) => !e.highlight.deleted).length, 0, JSON.stringify(h1));
  assert.deepEqual(
    n1.ok.map((e) => [e.reference, e.note.deleted, e.note.body]),
    [['John 3:16', false, { kind: 'text', text: NOTE }]],
  );
  assert.deepEqual([b1.ok, b2.ok, g1.ok, g2.ok], [[], [], [], []]);
  // Each knows the other by its name, and neither recorded a failure.
  assert.deepEqual(s1.ok.peers.map((p) => p.deviceName), ['reader-two (linux)']);
  assert.deepEqual(s2.ok.peers.map((p) => p.deviceName), ['reader-one (linux)']);
  assert.deepEqual([s1.ok.lastError, s2.ok.lastError], [null, null]);
  assert.deepEqual([...one.errorLines(), ...two.errorLines()], []);
});
