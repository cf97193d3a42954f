// A long run of random user actions in the real window: keys of the app's shortcut table, clicks
// on the controls that are on screen and can take them, words typed into fields, passage and
// Topics windows opened and closed. Seeded; the seed is printed first so that a failure can be
// replayed with OSTRANE_E2E_SEED. Afterwards: the program still runs, the pages threw nothing,
// no "ostrane: " error line and no GLib critical was written, and the Library lists the store's
// own records.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { Origin } from 'selenium-webdriver/lib/input.js';
import { APP_ID, ROOT, TITLE, bridge, launch, nativeCriticalLines, pageErrorLines, until, xdotool } from './lib/app.mjs';
import {
  By,
  Key,
  clickWhenReady,
  openDialog,
  paintedHighlight,
  press,
  programXWindows,
  skipTour,
  uncover,
  verseAction,
  writeNote,
} from './lib/ui.mjs';

const SEED = process.env.OSTRANE_E2E_SEED ? Number(process.env.OSTRANE_E2E_SEED) : Math.floor(Math.random() * 2 ** 32);
console.log(`long run: OSTRANE_E2E_SEED=${SEED}`);
const ACTIONS = Number(process.env.OSTRANE_E2E_ACTIONS || 2000);

// mulberry32: small, fast and the same on every machine.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const rand = random(SEED);
const pick = (list) => list[Math.floor(rand() * list.length)];

// Commands left out of the run, each for leaving the app or the machine:
// app.print hands the page to the system's print dialog and from there to a printer.
const EXCLUDED_COMMANDS = new Set(['app.print']);

// The default keys of the command table, read from each area's commands file.
function shortcutTable() {
  const src = path.join(ROOT, 'src');
  const files = fs
    .readdirSync(src, { withFileTypes: true })
    .filter((d) => d.isDirectory())
    .map((d) => path.join(src, d.name, 'commands.ts'))
    .filter((f) => fs.existsSync(f));
  if (files.length === 0) throw new Error('no commands files under src/');
  const text = files.map((f) => fs.readFileSync(f, 'utf8')).join('\n');
  const rows = [...text.matchAll(/id: '([\w.]+)',[^}]*?shortcut: '((?:\\.|[^'\\])+)'/g)].map((m) => ({
    id: m[1],
    binding: m[2].replace(/\\(.)/g, '$1'),
  }));
  return rows.filter((r) => !EXCLUDED_COMMANDS.has(r.id));
}

const NAMED_KEYS = {
  mod: Key.CONTROL,
  Shift: Key.SHIFT,
  ArrowRight: Key.ARROW_RIGHT,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowUp: Key.ARROW_UP,
  ArrowDown: Key.ARROW_DOWN,
  Space: Key.SPACE,
  Enter: Key.ENTER,
  F1: Key.F1,
};
// "mod+Shift+R" as the keys held for it; the last part may itself be "+" or "-".
function chord(binding) {
  const parts = binding.split(/\+(?!$)/);
  return parts.map((p, i) => NAMED_KEYS[p] ?? (i === parts.length - 1 && p.length === 1 ? p.toLowerCase() : p));
}

// Keys a user presses that are no command of their own.
const PLAIN_KEYS = ['Escape', 'Tab', 'Shift+Tab', 'ArrowDown', 'ArrowUp', 'Enter', 'Space', 'PageDown', 'Home', 'End', 'Backspace'];
Object.assign(NAMED_KEYS, { Escape: Key.ESCAPE, Tab: Key.TAB, PageDown: Key.PAGE_DOWN, Home: Key.HOME, End: Key.END, Backspace: Key.BACK_SPACE });
const WORDS = ['love', 'jn 3 16', 'faith', 'Genesis 1', 'ps 23', 'grace and peace', 'Rom 8:28', 'xyzzy', '1 cor 13', 'light', 'Jhon 3', ' '];

let app;
let main;
let mainX;
const log = [];

// A highlight, a bookmark and a note made through the window before the run, so that the
// Library check at the end has records of every kind to compare, whatever the run did.
const SEEDED = { highlight: 1001001, bookmark: 1001002, note: 1001003 };
async function seedRecords() {
  await verseAction(app, SEEDED.highlight, 'Highlight, ', async () => (await paintedHighlight(app, SEEDED.highlight)) !== null);
  await uncover(app);
  await verseAction(app, SEEDED.bookmark, 'Bookmark', () => app.read(() => /Bookmarked|Bookmark added/.test(document.body.innerText)));
  await uncover(app);
  await writeNote(app, SEEDED.note, 'Made before the long run');
}

before(async () => {
  app = await launch();
  await app.waitForChapter();
  await skipTour(app);
  main = await app.driver.getWindowHandle();
  mainX = app.xWindow();
  await seedRecords();
  const [highlights, bookmarks, notes] = bridge(app.dataDir, [
    { cmd: 'listAllHighlights', args: {} },
    { cmd: 'listBookmarks', args: {} },
    { cmd: 'listAllNotes', args: {} },
  ]).filter((l) => l.event === undefined);
  const counts = [highlights, bookmarks, notes].map((a) => (Array.isArray(a.ok) ? a.ok.length : a));
  assert.deepEqual(counts, [1, 1, 1], 'the store holds the records made through the window');
});
after(async () => {
  await app?.close();
});

// xdotool without its complaint about a window that went while it was asked about.
const quiet = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();

// The program's X windows on the screen with their names; GDK's 1×1 leader windows are left out,
// and so are popups (a tooltip, a menu): no window manager puts them under the user's hand to
// close, they go by themselves. What is known of a window is forgotten once it is off the
// screen: X gives a gone window's id to the next one made, a popup's perhaps.
const names = new Map();
const popups = new Set();
function xWindows() {
  const out = [];
  const shown = programXWindows(app);
  for (const known of [names, popups]) for (const id of [...known.keys()]) if (!shown.includes(id)) known.delete(id);
  for (const id of shown) {
    if (popups.has(id)) continue;
    if (!names.has(id)) {
      try {
        if (/Geometry: 1x1\b/.test(quiet('getwindowgeometry', id))) continue;
        if (/Override Redirect State: yes/.test(execFileSync('xwininfo', ['-id', id], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }))) {
          popups.add(id);
          continue;
        }
        names.set(id, quiet('getwindowname', id));
      } catch {
        continue;
      }
    }
    out.push({ id, name: names.get(id) });
  }
  return out;
}
// GTK's own dialogs (a file chooser, its replace question, the print dialog) carry the program's
// name (the application id), no name or "Print"; the app's windows carry their titles.
const isDialog = (w) => w.name === '' || w.name === APP_ID || /^Print/.test(w.name);
let baseline = new Set();

// A dialog the run opened (an export's chooser, say) is put away with Escape, as a user would.
async function putAwayDialogs() {
  for (const w of xWindows().filter((w) => isDialog(w) && !baseline.has(w.id))) {
    log.push(`  put away dialog ${w.id} "${w.name}"`);
    for (let i = 0; i < 30 && xWindows().some((x) => x.id === w.id); i++) {
      try {
        execFileSync('xdotool', ['windowfocus', '--sync', w.id], { stdio: 'ignore' });
        xdotool('key', '--clearmodifiers', 'Escape');
      } catch {
        // not viewable yet, or gone already
      }
      await until('the dialog to go', () => !xWindows().some((x) => x.id === w.id), { tries: 5 }).catch(() => null);
    }
    assert.ok(!xWindows().some((x) => x.id === w.id), `dialog "${w.name}" would not close`);
  }
}

const extraWindows = () => xWindows().filter((w) => !isDialog(w) && w.id !== mainX && w.name !== TITLE && !baseline.has(w.id));

// One of the visible controls that can take a click, at its centre, read from the page: the
// one at the given fraction of the list (the run's random number, so the pick is the seed's).
// Verse runs are among them (a click chooses the verse). Links out of the app and the About
// page's links to web sites are left out: they leave the app for a browser; so is the palette's
// Print row.
const control = (at, onlyFields) =>
  app.read(
    (at, onlyFields) => {
      const fields = 'input:not([type=checkbox]):not([type=radio]), textarea';
      const sel = onlyFields
        ? fields
        : 'button, a[href], input, select, textarea, summary, [role="tab"], [role="option"], [role="radio"], [role="switch"], [role="checkbox"], [role="menuitem"], .qw-v[data-v]';
      const out = [];
      for (const el of document.querySelectorAll(sel)) {
        if (el.disabled || el.getAttribute('aria-disabled') === 'true' || el.closest('[inert]')) continue;
        if (el.closest('nav[aria-label="Links"]')) continue;
        const href = el.getAttribute('href');
        if (href && !href.startsWith('#')) continue;
        if (el.getAttribute('data-command-id') === 'app.print') continue;
        const r = el.getBoundingClientRect();
        const x = Math.round(r.left + r.width / 2);
        const y = Math.round(r.top + r.height / 2);
        if (r.width < 2 || r.height < 2 || x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
        out.push([el, x, y]);
      }
      // Covered controls (under a dialog's scrim) cannot take the click; drawn ones are tried
      // from the chosen place on.
      for (let i = 0; i < out.length; i++) {
        const [el, x, y] = out[(Math.floor(at * out.length) + i) % out.length];
        const hit = document.elementFromPoint(x, y);
        if (!hit || !(hit === el || el.contains(hit))) continue;
        const label = (el.getAttribute('aria-label') || el.textContent || el.getAttribute('placeholder') || el.tagName).trim().slice(0, 40);
        return { x, y, label };
      }
      return null;
    },
    at,
    onlyFields,
  );

// Whether Enter or Space now would set off something left out of the run.
const armedForExcluded = () =>
  app.read(() => {
    const chosen = document.querySelector('[role="option"][aria-selected="true"]');
    if (chosen && chosen.getAttribute('data-command-id') === 'app.print') return true;
    const a = document.activeElement;
    return !!a && (a.closest('nav[aria-label="Links"]') !== null || a.getAttribute('data-command-id') === 'app.print');
  });

async function pressKeys(keys) {
  let actions = app.driver.actions({ async: true });
  for (const k of keys) actions = actions.keyDown(k);
  for (const k of [...keys].reverse()) actions = actions.keyUp(k);
  await actions.perform();
}

async function clickAt(c) {
  await app.driver.actions({ async: true }).move({ x: c.x, y: c.y, origin: Origin.VIEWPORT, duration: 0 }).click().perform();
}

const focusedField = () => app.read(() => document.activeElement?.matches('input:not([type=checkbox]):not([type=radio]), textarea') ?? false);

async function act(table) {
  const r = rand();
  if (r < 0.3) {
    const row = pick(table);
    const keys = chord(row.binding);
    if ((row.binding === 'Enter' || row.binding === 'Space') && (await armedForExcluded())) return 'skip';
    await pressKeys(keys);
    return `key ${row.binding} (${row.id})`;
  }
  if (r < 0.5) {
    const name = pick(PLAIN_KEYS);
    if ((name === 'Enter' || name === 'Space') && (await armedForExcluded())) return 'skip';
    await pressKeys(chord(name));
    return `key ${name}`;
  }
  if (r < 0.85) {
    const c = await control(rand(), false);
    if (c === null) return 'skip';
    await clickAt(c);
    return `click "${c.label}" at ${c.x},${c.y}`;
  }
  if (r < 0.95) {
    if (!(await focusedField())) {
      const f = await control(rand(), true);
      if (f === null) return 'skip';
      await clickAt(f);
      log.push(`click field "${f.label}"`);
    }
    const word = pick(WORDS);
    await app.driver.actions({ async: true }).sendKeys(word).perform();
    return `type ${JSON.stringify(word)}`;
  }
  const extra = extraWindows();
  if (extra.length > 0 && (extra.length >= 3 || rand() < 0.6)) {
    const w = pick(extra);
    app.closeXWindow(w.id);
    await until('the window to close', () => !xWindows().some((x) => x.id === w.id), { tries: 50 });
    return `close window "${w.name}"`;
  }
  const keys = rand() < 0.5 ? [Key.CONTROL, Key.SHIFT, 'n'] : [Key.CONTROL, '2'];
  await pressKeys(keys);
  return `open window with ${keys.map((k) => JSON.stringify(k)).join('+')}`;
}

// One frame of the page, so that what an action set off is drawn before the next one.
const frame = () => app.read(() => new Promise((r) => requestAnimationFrame(() => r(true))));

const alive = () => fs.existsSync(`/proc/${app.programPid()}`);

test(`${ACTIONS} random actions leave the program running without page errors or error lines`, async () => {
  const table = shortcutTable();
  assert.ok(table.length >= 30, `only ${table.length} shortcuts read from the table`);
  baseline = new Set(xWindows().map((w) => w.id));
  const started = Date.now();
  let done = 0;
  let refused = 0;
  try {
    while (done < ACTIONS) {
      let what;
      try {
        what = await act(table);
      } catch (e) {
        // Now and then, on a loaded machine, WebKitWebDriver turns down a batch of input with
        // an error that says nothing, most often while a new window is being mapped. That is
        // the driver's, not the program's: the run goes on, and the frame read below shows that
        // the page still answers. A page that stopped answering fails there; more than a few
        // such refusals fail the run.
        if (e.name !== 'WebDriverError' || e.message !== '' || ++refused > ACTIONS / 100) throw e;
        // Keys the batch held down are let go.
        await app.driver.actions({ async: true }).clear().catch(() => null);
        what = 'input turned down by the driver';
      }
      if (what === 'skip') continue;
      done++;
      log.push(`${done}: ${what}`);
      // Only a click or a key that presses what has the focus opens one of GTK's dialogs.
      if (/^click|^key (Enter|Space)\b/.test(what)) await putAwayDialogs();
      await frame();
      if (done % 100 === 0) {
        assert.ok(alive(), 'the program ended');
        assert.deepEqual(pageErrorLines(app), []);
        assert.deepEqual(nativeCriticalLines(app), []);
      }
    }
  } catch (e) {
    e.message = `seed ${SEED}, after ${done} actions (data in ${app.home}): ${e.message}\nlast actions:\n${log.slice(-25).join('\n')}`;
    await app.screenshot('long-run-failure').catch(() => null);
    throw e;
  }
  console.log(`long run: ${ACTIONS} actions in ${Math.round((Date.now() - started) / 1000)} s; input turned down by the driver ${refused} times`);
  assert.ok(alive(), 'the program ended');
  assert.deepEqual(pageErrorLines(app), [], `seed ${SEED}`);
  assert.deepEqual(nativeCriticalLines(app), [], `seed ${SEED}`);
  assert.deepEqual(app.errorLines(), [], `seed ${SEED}`);
});

// Everything the run left open is closed, a held note discarded, until no dialog is over the
// reader.
async function clearTheWay() {
  for (const w of extraWindows()) app.closeXWindow(w.id);
  await until('the extra windows to close', () => extraWindows().length === 0, { tries: 50 });
  await app.driver.switchTo().window(main);
  for (let i = 0; i < 10 && (await openDialog(app)) !== null; i++) {
    const discard = await app.driver.findElements(By.xpath('//button[normalize-space()="Discard note"]'));
    if (discard.length > 0) await clickWhenReady(async () => discard[0]);
    else await press(app, Key.ESCAPE);
    await frame();
  }
}

const libraryOpen = () => app.read(() => document.querySelector('[role="tablist"][aria-label="Library"]') !== null);
const rowIds = (kind) =>
  app.read((k) => [...new Set([...document.querySelectorAll(`[data-library-kind="${k}"]`)].map((r) => r.getAttribute('data-library-row')))].sort(), kind);

test('the Library lists the records the store holds', async () => {
  await clearTheWay();
  const answers = bridge(app.dataDir, [
    { cmd: 'listBookmarks', args: {} },
    { cmd: 'listAllHighlights', args: {} },
    { cmd: 'listAllNotes', args: {} },
  ]).filter((l) => l.event === undefined);
  const [bookmarks, highlights, notes] = answers.map((a) => {
    assert.ok(Array.isArray(a.ok), JSON.stringify(a));
    return a.ok;
  });
  const stored = {
    bookmark: bookmarks.map((b) => b.id).sort(),
    highlight: highlights.map((h) => (h.highlight ?? h).id).sort(),
    note: notes.map((n) => (n.note ?? n).id).sort(),
  };
  console.log(`long run: the store holds ${stored.bookmark.length} bookmarks, ${stored.highlight.length} highlights, ${stored.note.length} notes`);

  await press(app, Key.CONTROL, Key.SHIFT, 'D');
  await until('the Library', libraryOpen);
  for (const [tab, kind] of [['Bookmarks', 'bookmark'], ['Highlights', 'highlight'], ['Notes', 'note']]) {
    const tabXPath = `//*[@role="tab"][normalize-space()="${tab}"]`;
    await clickWhenReady(() => app.driver.findElement(By.xpath(tabXPath)));
    // Rows are drawn a frame's worth at a time; the list is compared once it has stopped growing
    // into the store's.
    const shown = await until(`the ${tab} tab to list the store's records`, async () => {
      const ids = await rowIds(kind);
      return JSON.stringify(ids) === JSON.stringify(stored[kind]) ? ids : null;
    }, { tries: 100 }).catch(async () => rowIds(kind));
    assert.deepEqual(shown, stored[kind], `seed ${SEED}: the ${tab} tab`);
  }
  await app.screenshot('long-run-library');
  await press(app, Key.ESCAPE);
  assert.deepEqual(pageErrorLines(app), [], `seed ${SEED}`);
  assert.deepEqual(nativeCriticalLines(app), [], `seed ${SEED}`);
  assert.deepEqual(app.errorLines(), [], `seed ${SEED}`);
});
