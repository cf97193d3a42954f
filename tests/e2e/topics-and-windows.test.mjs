// Topics and windows in the real program: a citation followed from the topic "Faith" moves the
// main window's reader there; a passage window opened from a verse and closed again leaves the
// main window where it was, and neither its page nor its close writes an error.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridge, launch, nativeCriticalLines, pageErrorLines, tempHome, until, xdotool } from './lib/app.mjs';
import { By, Key, byText, clickWhenReady, press, skipTour } from './lib/ui.mjs';

let app;
let main;
before(async () => {
  app = await launch();
  await app.waitForChapter();
  await skipTour(app);
  main = await app.driver.getWindowHandle();
});
after(async () => {
  await app?.close();
});

// The first verse whose first line shows whole in the main window's reader, and where it sits.
// A run under the app bar is not on screen: a click on it would make the driver scroll it into view.
const topVerse = () =>
  app.read(() => {
    const box = document.querySelector('.qw-scroll')?.getBoundingClientRect();
    if (!box) return null;
    for (const run of document.querySelectorAll('.qw-v[data-v]:not(:empty)')) {
      const r = run.getClientRects()[0];
      if (r && r.height > 0 && r.top >= box.top && r.bottom <= box.bottom) return { id: Number(run.getAttribute('data-v')), top: Math.round(r.top) };
    }
    return null;
  });

// The program's titled X windows on the screen.
function namedXWindows() {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(app.programPid()), '--name', '.+').split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

const chapterOnScreen = (chapter) =>
  app.read((c) => {
    const s = document.querySelector(`section.qw-chapter[data-chapter="${c}"]`);
    if (!s) return false;
    const r = s.getBoundingClientRect();
    return r.top < innerHeight && r.bottom > 0;
  }, chapter);

test('a citation of "Faith" followed in Topics moves the main window there', async () => {
  await press(app, Key.CONTROL, '2');
  // A wide main window opens Topics in a window of its own; a narrow one shows it in place.
  const where = await until('Topics', async () => {
    const handles = await app.driver.getAllWindowHandles();
    const other = handles.find((h) => h !== main);
    if (other) return other;
    return (await app.read(() => document.querySelector('[role="radiogroup"][aria-label="Topics A to Z"]') !== null)) && main;
  });
  await app.driver.switchTo().window(where);
  await until('the letters', () => app.read(() => document.querySelector('[role="radiogroup"][aria-label="Topics A to Z"]') !== null));
  await clickWhenReady(() => app.driver.findElement(By.xpath('//*[@role="radio"][normalize-space()="F"]')));
  await clickWhenReady(() => app.driver.findElement(byText('button', 'Faith')));
  const link = await until('a citation', async () => (await app.driver.findElements(By.css('.qw-topicsw-link')))[0]);
  const cited = (await link.getAttribute('aria-label')) || (await link.getText());
  const [parsed] = bridge(tempHome('topics-engine'), [{ cmd: 'parseReference', args: { input: cited } }]);
  const target = JSON.stringify(parsed.ok).match(/"start(?:VerseId)?":(\d{8})/)?.[1];
  assert.ok(target, `the engine reads no verse in "${cited}": ${JSON.stringify(parsed)}`);
  await app.screenshot('topics');
  await clickWhenReady(async () => link);

  await app.driver.switchTo().window(main);
  const chapter = Math.floor(Number(target) / 1000);
  await until(`the main window at ${cited}`, () => chapterOnScreen(chapter), { tries: 150 });
});

// The main window's top verse and its place, once two reads in a row agree.
async function settledPlace(what) {
  let last = null;
  return until(what, async () => {
    const now = await topVerse();
    const same = now && last && now.id === last.id && now.top === last.top;
    last = now;
    return same ? now : null;
  }, { every: 300 });
}

test('a passage window opened and closed leaves the main window where it was', async () => {
  await app.driver.switchTo().window(main);
  const shown = await settledPlace('the reader to settle');
  const known = new Set(await app.driver.getAllWindowHandles());
  const shownX = namedXWindows();

  const run = await app.driver.findElement(By.css(`.qw-v[data-v="${shown.id}"]:not(:empty)`));
  await clickWhenReady(async () => run);
  await until('the selection toolbar', () =>
    app.read(() => document.querySelector('[role="toolbar"][aria-label="Selection actions"]:not([data-covered])') !== null),
  );
  await press(app, Key.ENTER);
  // The sheet's sections fill in as they are read; then its button is brought up with the wheel.
  const sheet = await until('the verse sheet', async () => (await app.driver.findElements(By.css('[role="dialog"][aria-label="About this verse"]')))[0]);
  await until('the verse sheet to be read', () => app.read((d) => !d.textContent.includes('Loading…'), sheet));
  await app.driver.actions().scroll(0, 0, 0, 400, sheet).perform();
  await clickWhenReady(() => app.driver.findElement(byText('button', 'Open in a window')));
  const passage = await until('the passage window', async () => (await app.driver.getAllWindowHandles()).find((h) => !known.has(h)));
  await app.driver.switchTo().window(passage);
  await until('the passage', () => app.read((id) => document.querySelector(`.qw-v[data-v="${id}"]`) !== null, shown.id));
  await app.screenshot('passage-window');
  // The passage page came up without an error of its own.
  assert.deepEqual(pageErrorLines(app), []);

  // The verse sheet and the selection are put away in the main window before the close.
  await app.driver.switchTo().window(main);
  await press(app, Key.ESCAPE);
  await until('the verse sheet to close', () => app.read(() => document.querySelector('[role="dialog"]') === null));
  // Neither the verse sheet nor the window it opened moved the reader.
  const before = await settledPlace('the main window to settle');
  assert.equal(before.id, shown.id);
  assert.ok(Math.abs(before.top - shown.top) <= 2, `the sheet moved the reader from ${shown.top} to ${before.top}`);

  const passageX = await until('the passage window on the screen', () => namedXWindows().find((id) => !shownX.includes(id)));
  app.closeXWindow(passageX);
  await until('the passage window to close', async () => !(await app.driver.getAllWindowHandles()).includes(passage));

  const after = await settledPlace('the main window to settle after the close');
  assert.equal(after.id, before.id);
  assert.ok(Math.abs(after.top - before.top) <= 2, `moved from ${before.top} to ${after.top}`);
  // Nor did its close: no page threw and no GTK check failed on a widget already gone.
  assert.deepEqual(pageErrorLines(app), []);
  assert.deepEqual(nativeCriticalLines(app), []);
  assert.deepEqual(app.errorLines(), []);
});
