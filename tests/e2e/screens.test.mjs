// One screenshot per surface of the real window, written to build/e2e/screens/ for a look, each
// taken after the surface was reached by real input and seen to be there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { PROGRAM, launch, tempHome, until, xdotool } from './lib/app.mjs';
import { chromeBoxes, coverings } from '../browser/clearance.mjs';
import { By, Key, clickWhenReady, dialogShown, openDialog, press, settled, skipTour, typeText } from './lib/ui.mjs';

let app;
before(async () => {
  app = await launch();
  await app.waitForChapter();
});
after(async () => {
  await app?.close();
});

async function resize(width, height) {
  const w = app.xWindow();
  xdotool('windowsize', '--sync', w, String(width), String(height));
  await until(`a ${width} px wide page`, () => app.read((want) => innerWidth === want, width));
  await settled(app); // the layout follows on its own resize observers
}

// How far the main region's content reaches past its box, down and across: anything past it
// gives the region a scroll bar of its own beside the reader's (hidden) one.
const regionOverflow = () =>
  app.read(() => {
    const main = document.querySelector('.qw-chrome-main');
    return [main.scrollHeight - main.clientHeight, main.scrollWidth - main.clientWidth];
  });

const theme = () => app.read(() => getComputedStyle(document.body).backgroundColor);
// Lightness of a computed colour, 0 to 1 (WebKit reports oklch() as it was written).
const luminance = (colour) => {
  const ok = /^oklch\(([\d.]+)(%?)/.exec(colour);
  if (ok) return Number(ok[1]) / (ok[2] ? 100 : 1);
  const [r, g, b] = colour.match(/[\d.]+/g).map(Number);
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
};

async function dialogNamed(name) {
  return until(`the dialog "${name}"`, async () => {
    const d = await openDialog(app);
    return d && d.name === name ? d : null;
  });
}

async function closeDialog() {
  await press(app, Key.ESCAPE);
  await until('the dialog to close', async () => (await openDialog(app)) === null);
}

test('the first-launch tour', async () => {
  await dialogNamed('Tour');
  await app.screenshot('tour');
  await skipTour(app);
});

test('the reader, light, wide', async () => {
  await resize(1400, 900);
  assert.ok(luminance(await theme()) > 0.7, await theme());
  assert.deepEqual(await regionOverflow(), [0, 0]);
  await app.screenshot('reader-light-wide');
});

test('the selection toolbar on a verse chosen with the pointer', async () => {
  const runs = await app.driver.findElements(By.css('.qw-v[data-v="1001003"]'));
  let clicked = false;
  for (const run of runs) {
    if ((await run.getText()).trim().length > 10) {
      await run.click();
      clicked = true;
      break;
    }
  }
  assert.ok(clicked, 'no run of Genesis 1:3 to click');
  await until('the selection toolbar', () =>
    app.read(() => document.querySelector('[role="toolbar"][aria-label="Selection actions"]') !== null),
  );
  await app.screenshot('selection-toolbar');
});

test('the verse sheet', async () => {
  await press(app, Key.ENTER);
  await dialogShown(app, 'About this verse');
  await app.screenshot('verse-sheet');
  await closeDialog();
});

test('the command palette', async () => {
  await press(app, Key.CONTROL, 'k');
  await dialogNamed('Command palette');
  await app.screenshot('palette-empty');
  await closeDialog();
});

test('Settings', async () => {
  await press(app, Key.CONTROL, ',');
  const d = await until('Settings', async () => {
    const o = await openDialog(app);
    return o && /Appearance/.test(o.text) ? o : null;
  });
  assert.match(d.text, /Reading/);
  await app.screenshot('settings');
  await closeDialog();
});

test('the Library', async () => {
  await press(app, Key.CONTROL, Key.SHIFT, 'D');
  await until('the Library with its list', async () => {
    const open = await app.read(() => document.querySelector('[role="tablist"][aria-label="Library"]') !== null);
    const d = await openDialog(app);
    return open && d !== null && !/Loading/.test(d.text);
  });
  await settled(app);
  await app.screenshot('library');
  await closeDialog().catch(() => {});
  await press(app, Key.CONTROL, '1');
});

test('the way back and an Undo toast stand clear of the text and the bars, light and dark, wide and narrow', async () => {
  await resize(1024, 768);
  await press(app, Key.CONTROL, 'g');
  await until('the Go to field', () => app.read(() => document.activeElement?.getAttribute('aria-label') === 'Go to a reference'));
  await typeText(app, 'Psalm 23:1');
  await until('the Go to row', () => app.read(() => [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.trim() === 'Go to Psalm 23:1')));
  await press(app, Key.ENTER);
  await until('the way back', () => app.read(() => document.querySelector('[role="group"][aria-label="Way back"]') !== null));
  // An Undo toast: a highlight taken away again in the verse sheet.
  await press(app, 'j');
  await until('a verse cursor', () => app.read(() => document.querySelector('.qw-v[aria-current="true"]') !== null));
  await press(app, 'h');
  await press(app, Key.ENTER);
  await dialogShown(app, 'About this verse');
  await clickWhenReady(() => app.driver.findElement(By.xpath('//*[@role="dialog"]//button[normalize-space()="Remove highlight"]')));
  await until('the Undo toast', () => app.read(() => [...document.querySelectorAll('.qw-chrome-toasts button')].some((b) => b.textContent.trim() === 'Undo')));
  await closeDialog();
  const faults = [];
  for (const [mode, width, height] of [['light', 1024, 768], ['light', 800, 700], ['dark', 1024, 768], ['dark', 480, 800], ['light', 1400, 900]]) {
    if ((luminance(await theme()) > 0.5 ? 'light' : 'dark') !== mode) {
      await press(app, Key.CONTROL, Key.SHIFT, 'L');
      await until(`the ${mode} theme`, async () => (luminance(await theme()) > 0.5) === (mode === 'light'));
    }
    await resize(width, height);
    // A pointer resting on the toast holds it for as long as the look takes.
    await app.driver.actions({ async: true }).move({ origin: await app.driver.findElement(By.css('.qw-chrome-toasts .zvo-toast')) }).perform();
    await settled(app);
    const boxes = await app.read(chromeBoxes);
    assert.deepEqual([boxes.pill.length, boxes.toasts.length], [1, 1], `${mode}, ${width} px`);
    faults.push(...coverings(boxes).map((f) => `${mode}, ${width} px: ${f}`));
    await app.screenshot(`way-back-${mode}-${width}`);
  }
  assert.deepEqual(faults, []);
  await clickWhenReady(() => app.driver.findElement(By.css('.qw-chrome-toasts .qw-chrome-toast-dismiss')));
  await clickWhenReady(() => app.driver.findElement(By.css('.qw-chrome-returnpill-hide')));
  await until('the way back and the toast to go', () => app.read(() => document.querySelector('.qw-chrome-returnpill, .zvo-toast') === null));
});

test('the reader, dark, wide and narrow; light, narrow', async () => {
  await press(app, Key.CONTROL, Key.SHIFT, 'L');
  await until('the dark theme', async () => luminance(await theme()) < 0.3);
  await settled(app); // buttons ease their fill into the new theme; the picture is of where they land
  await app.screenshot('reader-dark-wide');
  await resize(480, 800);
  assert.deepEqual(await regionOverflow(), [0, 0]);
  await app.screenshot('reader-dark-narrow');
  await press(app, Key.CONTROL, Key.SHIFT, 'L');
  await until('the light theme', async () => luminance(await theme()) > 0.7);
  await app.screenshot('reader-light-narrow');
  await resize(1024, 768);
});

test('nothing was written to standard error as an error line', () => {
  assert.deepEqual(app.errorLines(), []);
});

test('the refusal window, on content that is not the built content', async () => {
  // The program beside a content file that is not a database.
  const home = tempHome('refusal');
  const bin = path.join(home, 'bin');
  fs.mkdirSync(path.join(bin, 'content'), { recursive: true });
  const program = path.join(bin, 'ostrane');
  try {
    fs.linkSync(PROGRAM, program);
  } catch {
    fs.copyFileSync(PROGRAM, program);
    fs.chmodSync(program, 0o755);
  }
  fs.writeFileSync(path.join(bin, 'content', 'bsb.sqlite'), 'not a database\n'.repeat(100));
  const refused = await launch({ home, env: { OSTRANE_E2E_PROGRAM_REAL: program } });
  try {
    const text = await until('the refusal sentence', () =>
      refused.read(() => (location.pathname.endsWith('refusal.html') ? document.getElementById('sentence')?.textContent || null : null)),
    );
    // The sentence for a file that cannot be read, with SQLite's own word for it as the detail.
    const unreadable =
      'The scripture text could not be read at all, so it could not be verified and is not being displayed. ' +
      'The file may be damaged or incomplete. Reinstalling should replace it.\n\nDetail: ';
    assert.equal(text.slice(0, unreadable.length), unreadable);
    assert.match(text.slice(unreadable.length), /not a database/);
    await refused.screenshot('refusal');
  } finally {
    await refused.close();
  }
});
