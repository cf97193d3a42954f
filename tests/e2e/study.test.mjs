// Study in the real window: John 3:16 highlighted, given a note, bookmarked and put in a new
// group with the pointer and the keyboard; File > Exit; the engine's own lists on the same data
// folder hold them, and a second start shows them again and returns to John 3.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bridge, until } from './lib/app.mjs';
import { oneProgram } from './lib/scenario.mjs';
import { By, Key, byText, clickWhenReady, menu, openDialog, press, typeText, verseAction } from './lib/ui.mjs';

const VERSE = 43003016;
const NOTE = 'God gave His Son: note <b>kept</b> as text';
let app;
const { startAgain } = oneProgram('study', { started: (a) => (app = a) });

async function dismissToolbar() {
  await press(app, Key.ESCAPE);
  await until('the selection toolbar to go', () =>
    app.read(() => document.querySelector('[role="toolbar"][aria-label="Selection actions"]') === null),
  );
}

const libraryOpen = () => app.read(() => document.querySelector('[role="tablist"][aria-label="Library"]') !== null);

// The text of each Library tab once its list has loaded.
async function libraryText() {
  await press(app, Key.CONTROL, Key.SHIFT, 'D');
  await until('the Library', libraryOpen);
  const out = {};
  for (const tab of ['Bookmarks', 'Highlights', 'Notes']) {
    const tabXPath = `//*[@role="tab"][normalize-space()="${tab}"]`;
    await clickWhenReady(() => app.driver.findElement(By.xpath(tabXPath)));
    await until(`the ${tab} tab`, async () => {
      const selected = await app.driver.findElement(By.xpath(tabXPath)).getAttribute('aria-selected');
      const d = await openDialog(app);
      // A list shows its filters before its rows: wait for a row or the empty list's words.
      return selected === 'true' && d && !/Loading/.test(d.text) && /John \d+:\d+|\bNo \w+ yet/.test(d.text);
    });
    out[tab] = (await openDialog(app))?.text ?? '';
  }
  await press(app, Key.ESCAPE);
  await until('the Library to close', async () => !(await libraryOpen()));
  return out;
}

// Chooses the verse and presses a toolbar button until done() says the action took; a miss
// leaves a screenshot.
const onVerse = (name, done) =>
  verseAction(app, VERSE, name, done).catch(async (e) => {
    await app.screenshot(`study-${name.replace(/\W+/g, '')}-missed`).catch(() => null);
    throw e;
  });

// A highlight made says so in a toast; a highlighted verse's toolbar offers to remove it.
const highlighted = () =>
  app.read(
    () =>
      document.body.innerText.includes('Highlighted.') ||
      [...document.querySelectorAll('[role="toolbar"] button')].some((b) => b.textContent.trim() === 'Remove highlight'),
  );

test('John 3:16 is highlighted, noted and bookmarked through the window', async () => {
  await press(app, Key.CONTROL, 'k');
  await until('the palette', () => openDialog(app));
  await typeText(app, 'jn 3 16');
  await until('the reference row', () =>
    app.read(() => [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes('jn 3 16'))),
  );
  await press(app, Key.ENTER);
  await until('John 3', () => app.read(() => document.querySelector('section.qw-chapter[data-chapter="43003"]') !== null));

  await onVerse('Highlight, ', highlighted);
  await dismissToolbar();
  await onVerse('Note', () => app.read(() => document.querySelector('textarea') !== null));
  await clickWhenReady(() => app.driver.findElement(By.css('textarea')));
  await typeText(app, NOTE);
  await clickWhenReady(() => app.driver.findElement(byText('button', 'Save')));
  await until('the note to be saved', () => app.read(() => document.querySelector('textarea') === null || !document.querySelector('textarea').value));
  await press(app, Key.ESCAPE);
  // The button says "Bookmarked ✓", or a toast tells of the new bookmark.
  await onVerse('Bookmark', () => app.read(() => /Bookmarked|Bookmark added/.test(document.body.innerText)));

  const lib = await until('the Library to list all three', async () => {
    const t = await libraryText();
    return /John 3:16/.test(t.Bookmarks) && /John 3:16/.test(t.Highlights) && t.Notes.includes('God gave His Son') ? t : null;
  }, { tries: 20, every: 500 });
  assert.ok(lib.Notes.includes('<b>kept</b>'), 'the note shows its markup as text');
});

const GROUP = 'Gospel of John';

// The bookmark's section in the Bookmarks tab: the group it is in and that section's text.
const groupSection = () =>
  app.read((name) => {
    const s = [...document.querySelectorAll('section.qw-chrome-bookmark-group')].find((e) => e.getAttribute('aria-label') === name);
    return s ? s.innerText : null;
  }, GROUP);

test('the bookmark is put in a new group from the Library', async () => {
  await press(app, Key.CONTROL, Key.SHIFT, 'D');
  await until('the Library', libraryOpen);
  await clickWhenReady(() => app.driver.findElement(By.xpath('//*[@role="tab"][normalize-space()="Bookmarks"]')));
  await clickWhenReady(() => app.driver.findElement(byText('button', 'New group…')));
  await clickWhenReady(() => app.driver.findElement(By.css('input[aria-label="New group name"]')));
  await typeText(app, GROUP);
  await clickWhenReady(() => app.driver.findElement(byText('button', 'Create group')));
  const select = await until('the group choice', () => app.driver.findElement(By.css('select[aria-label="Group for John 3:16"]')));
  await until('the new group', async () => (await groupSection()) !== null);
  // Typing a name's first letters picks the matching choice of a focused list, as a user does.
  await select.sendKeys(GROUP.slice(0, 6));
  const text = await until('John 3:16 in the group', async () => {
    const t = await groupSection();
    return t && /John 3:16/.test(t) ? t : null;
  });
  assert.match(text, /John 3:16/);
  await press(app, Key.ESCAPE);
  await until('the Library to close', async () => !(await libraryOpen()));
});

test('File > Exit ends the program; the engine holds what the screens showed', async () => {
  await menu(app, [], ['Up']);
  await app.waitForExit();
  const [highlights, notes, bookmarks, groups] = bridge(app.dataDir, [
    { cmd: 'listAllHighlights', args: {} },
    { cmd: 'listAllNotes', args: {} },
    { cmd: 'listBookmarks', args: {} },
    { cmd: 'listBookmarkGroups', args: {} },
  ]);
  const json = (r) => JSON.stringify(r.ok);
  assert.ok(highlights.ok.length === 1 && json(highlights).includes(String(VERSE)), json(highlights));
  assert.equal(notes.ok.length, 1, json(notes));
  assert.ok(json(notes).includes('note <b>kept</b> as text'), json(notes));
  assert.equal(bookmarks.ok.length, 1, json(bookmarks));
  assert.ok(json(bookmarks).includes(String(VERSE)), json(bookmarks));
  const live = groups.ok.filter((g) => !g.deleted);
  assert.deepEqual(live.map((g) => [g.name, g.bookmarkIds]), [[GROUP, [bookmarks.ok[0].id]]]);
  assert.deepEqual(app.errorLines(), []);
});

test('a second start shows the same records in the Library', async () => {
  await startAgain();
  const lib = await libraryText();
  assert.match(lib.Bookmarks, /John 3:16/);
  assert.match(lib.Highlights, /John 3:16/);
  assert.ok(lib.Notes.includes(NOTE), lib.Notes);
  await press(app, Key.CONTROL, Key.SHIFT, 'D');
  await until('the Library', libraryOpen);
  await clickWhenReady(() => app.driver.findElement(By.xpath('//*[@role="tab"][normalize-space()="Bookmarks"]')));
  await until('John 3:16 in its group', async () => /John 3:16/.test((await groupSection()) ?? ''));
  await app.screenshot('library-after-restart');
  await press(app, Key.ESCAPE);
  await until('the Library to close', async () => !(await libraryOpen()));
  assert.deepEqual(app.errorLines(), []);
});

test('a second start returns to John 3', async () => {
  const [position] = bridge(app.dataDir, [{ cmd: 'getPosition', args: { scope: 'reader' } }]);
  assert.notEqual(position.ok, null, 'no stored reading position');
  await until(
    'John 3 on screen',
    () =>
      app.read(() => {
        const s = document.querySelector('section.qw-chapter[data-chapter="43003"]');
        if (!s) return false;
        const r = s.getBoundingClientRect();
        return r.top < innerHeight && r.bottom > 0;
      }),
    { tries: 100 },
  );
});
