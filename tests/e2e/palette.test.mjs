// The keyboard alone in the real window: axe-core over the main screens as the keys reach them,
// in the light theme and then the dark, and every command the palette offers run once from it,
// the program alive, the page free of uncaught errors and focus back in the reader after each.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';
import { AXE_SOURCE, axeRequest, blockingViolations, runAxeInPage } from '../browser/axe-check.mjs';
import { launch, until, xdotool } from './lib/app.mjs';
import { By, Key, clickWhenReady, press, typeText } from './lib/ui.mjs';

let app;
let main;
before(async () => {
  app = await launch();
  await app.waitForChapter();
  main = await app.driver.getWindowHandle();
  await watchPage();
});
after(async () => {
  await app?.close();
  if (app) fs.rmSync(app.home, { recursive: true, force: true });
});

// A listener that only records, so an uncaught error or rejection in the page can be read back.
// A page that loaded again has lost it, which reads as null.
const watchPage = () =>
  app.read(() => {
    if (window.__e2eErrors === undefined) {
      window.__e2eErrors = [];
      addEventListener('error', (e) => window.__e2eErrors.push(String(e.message)));
      addEventListener('unhandledrejection', (e) => window.__e2eErrors.push(`unhandled rejection: ${String(e.reason?.message ?? e.reason)}`));
    }
    return true;
  });
const pageErrors = () => app.read(() => window.__e2eErrors ?? null);

function alive() {
  const pid = app.programPid();
  if (!pid || !fs.existsSync(`/proc/${pid}`)) return false;
  return !/^State:\s+Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
}

// Two frames of the page's own, so what a key press set going has been drawn.
const frames = () =>
  app.driver.executeAsyncScript('const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));');

async function axeOn(where, rules = []) {
  const loaded = await app.read(() => typeof window.axe === 'object');
  if (!loaded) await app.read(`${AXE_SOURCE}\nreturn typeof window.axe;`);
  await frames();
  const run = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     (${runAxeInPage.toString()})(arguments[0]).then(done, (e) => done({ error: String((e && e.stack) || e) }));`,
    axeRequest(rules),
  );
  if (run.error) throw new Error(`axe could not run on ${where}: ${run.error}`);
  return blockingViolations(run).map((line) => `${where}: ${line}`);
}

const state = () =>
  app.read(() => {
    const frame = document.querySelector('.qw-chrome');
    return {
      view: frame?.getAttribute('data-view') ?? null,
      focusMode: frame?.getAttribute('data-focus') === 'true',
      overlay: document.querySelector('[role="dialog"], dialog[open], .zvo-palette') !== null,
      mode: document.documentElement.getAttribute('data-mode'),
    };
  });

// Puts away whatever a step left open with Escape, then goes back to the reader if a view is
// shown (no key but the view's own leaves a view).
async function backToReader() {
  for (let i = 0; i < 4; i++) {
    const s = await state();
    if (!s.overlay && !s.focusMode) break;
    await press(app, Key.ESCAPE);
    await frames();
  }
  if ((await state()).view !== 'reader') await press(app, Key.CONTROL, '1');
  let last;
  return until(
    'the reader with nothing over it',
    async () => {
      last = await state();
      return last.view === 'reader' && !last.overlay && !last.focusMode ? last : null;
    },
    { tries: 100 },
  ).catch(async (e) => {
    const dialog = await app.read(() => document.querySelector('[role="dialog"], dialog[open], .zvo-palette')?.outerHTML.slice(0, 300) ?? null);
    throw new Error(`${e.message}: ${JSON.stringify(last)} ${dialog}`);
  });
}

// Where focus is: on the page itself, in the reader, in the bars around it or elsewhere.
const focusPlace = () =>
  app.read(() => {
    const a = document.activeElement;
    if (a === null || a === document.body) return 'page';
    if (a.closest('[inert], [hidden], [aria-hidden="true"]') !== null) return `hidden: ${a.outerHTML.slice(0, 120)}`;
    if (a.closest('.qw-chrome-reader') !== null) return 'reader';
    if (a.closest('.qw-chrome-bar-top, .qw-chrome-bar-strip, .qw-chrome-bar-bottom') !== null) return 'bars';
    return `elsewhere: ${a.outerHTML.slice(0, 120)}`;
  });

const SCREENS = [
  { name: 'the reader', open: async () => {}, ready: () => document.querySelector('.qw-v[data-v]') !== null },
  {
    name: 'the reader with a verse cursor',
    open: () => press(app, 'j'),
    ready: () => document.querySelector('.qw-v[aria-current="true"]') !== null,
  },
  {
    name: 'the verse sheet',
    open: () => press(app, Key.ENTER),
    ready: () => document.querySelector('[role="dialog"][aria-label="About this verse"] [data-verse-section]') !== null,
  },
  {
    name: 'the command palette',
    open: () => press(app, Key.CONTROL, 'k'),
    ready: () => document.querySelector('.zvo-palette-item') !== null,
  },
  {
    name: 'the search sheet',
    open: async () => {
      await press(app, Key.CONTROL, 'f');
      await until('the search field', () => app.read(() => document.activeElement?.getAttribute('aria-label') === 'Search the text'));
      await typeText(app, 'love');
    },
    ready: () => document.querySelector('#qw-chrome-search-list[data-study-state="results"] [role="option"]') !== null,
  },
  {
    name: 'the search screen',
    open: async () => {
      await press(app, Key.CONTROL, 'f');
      await until('the search field', () => app.read(() => document.activeElement?.getAttribute('aria-label') === 'Search the text'));
      await typeText(app, 'love');
      await until('the verse rows', () =>
        app.read(() => /^See all \d+ matches$/.test([...document.querySelectorAll('#qw-chrome-search-list [role="option"]')].at(-1)?.textContent.trim() ?? '')),
      );
      // From no active row, Arrow Up goes to the last row: See all.
      await press(app, Key.ARROW_UP);
      await press(app, Key.ENTER);
    },
    ready: () => document.querySelector('.qw-chrome-search-screen[data-search-state="results"] .qw-chrome-verse-hit') !== null,
  },
  {
    name: 'the book picker',
    open: () => press(app, Key.CONTROL, 'b'),
    ready: () => document.querySelector('[role="dialog"][aria-label="Books and chapters"] button') !== null,
  },
  ...[
    ['Bookmarks', () => press(app, Key.CONTROL, Key.SHIFT, 'd')],
    ['Highlights', () => press(app, Key.CONTROL, Key.SHIFT, 'h')],
    ['Notes', () => press(app, Key.CONTROL, '3')],
  ].map(([tab, open]) => ({
    name: `the Library on ${tab}`,
    open,
    ready: (t) => document.querySelector(`[role="dialog"][aria-label="Library"] [role="tab"][aria-selected="true"]`)?.textContent.trim() === t,
    arg: tab,
  })),
  {
    name: 'Settings',
    open: () => press(app, Key.CONTROL, ','),
    ready: () => document.querySelector('[role="dialog"][aria-label="Settings"] [role="tabpanel"]') !== null,
    panes: 'Settings',
  },
  {
    name: 'Help',
    open: () => press(app, Key.F1),
    ready: () => document.querySelector('[role="dialog"][aria-label="Help"] [role="tabpanel"]') !== null,
    panes: 'Help',
  },
];

// The category shown in a Settings or Help dialog, and how many there are.
const railState = (label) =>
  app.read((l) => {
    const tabs = [...document.querySelectorAll(`[role="dialog"][aria-label="${l}"] [role="tab"]`)];
    return { count: tabs.length, selected: tabs.find((t) => t.getAttribute('aria-selected') === 'true')?.textContent.trim() ?? null };
  }, label);

// Every further category of the dialog, reached with Arrow Down on its rail.
async function checkPanes(label, rules) {
  const found = [];
  const { count } = await railState(label);
  for (let i = 1; i < count; i++) {
    const was = (await railState(label)).selected;
    await press(app, Key.ARROW_DOWN);
    const now = await until(`the next ${label} category`, async () => {
      const s = await railState(label);
      return s.selected !== was ? s.selected : null;
    });
    await until(`${label} on ${now}`, () => app.read((l) => document.querySelector(`[role="dialog"][aria-label="${l}"] [role="tabpanel"]`)?.textContent.trim() !== '', label));
    found.push(...(await axeOn(`${label} on ${now} (${(await state()).mode})`, rules)));
  }
  return found;
}

async function checkScreens(rules) {
  const found = [];
  for (const screen of SCREENS) {
    await screen.open();
    await until(screen.name, () => app.read(screen.ready, screen.arg));
    found.push(...(await axeOn(`${screen.name} (${(await state()).mode})`, rules)));
    if (screen.panes) found.push(...(await checkPanes(screen.panes, rules)));
    // The cursor's screens stay up for the verse sheet that follows them.
    if (screen.name !== 'the reader' && screen.name !== 'the reader with a verse cursor') await backToReader();
  }
  await backToReader();
  found.push(...(await topicsScreens(rules)));
  return found;
}

// Topics: a view of the main window when it is narrow, a window of its own beside it when wide.
async function topicsScreens(rules) {
  const known = new Set(await app.driver.getAllWindowHandles());
  const xKnown = await until('the program’s windows', () => visibleX('.+'));
  await press(app, Key.CONTROL, '2');
  const where = await until('Topics', async () => {
    const added = (await app.driver.getAllWindowHandles()).find((h) => !known.has(h));
    if (added) return { window: added };
    return (await state()).view === 'topics' ? { window: null } : null;
  });
  const found = [];
  if (where.window !== null) {
    await app.driver.switchTo().window(where.window);
    await until('the topic index', () => app.read(() => document.querySelector('.qw-chrome-topic-index') !== null));
    found.push(...(await axeOn('the topics window', rules)));
    await closeOtherWindows(known, xKnown);
  } else {
    await until('the topic index', () => app.read(() => document.querySelector('.qw-chrome-topic-index') !== null));
    found.push(...(await axeOn('the topics view', rules)));
    await backToReader();
  }
  return found;
}

// The program's visible X windows, or null when the query failed: a window going away while
// xdotool walks the tree makes it fail, and the main window is always there to be found.
const visibleX = (name = '.*') => {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(app.programPid()), '--name', name).split('\n').filter(Boolean);
  } catch {
    return null;
  }
};

const mainXWindow = () =>
  until('the main X window', () => {
    try {
      return app.xWindow();
    } catch {
      return null;
    }
  });

// Closes every window the step opened as a window manager would (the titled X windows that were
// not there before it), and comes back to the main one.
async function closeOtherWindows(known, xKnown) {
  const extra = (await app.driver.getAllWindowHandles()).filter((h) => !known.has(h));
  if (extra.length > 0) {
    const fresh = await until('the new windows on the screen', () => {
      const added = visibleX('.+')?.filter((id) => !xKnown.includes(id));
      return added && added.length >= extra.length ? added : null;
    });
    for (const id of fresh) app.closeXWindow(id);
    await until('the new windows to close', async () => (await app.driver.getAllWindowHandles()).every((h) => known.has(h)));
  }
  await app.driver.switchTo().window(main);
}

test('axe finds no serious or critical fault on the main screens, light and then dark', async () => {
  assert.equal((await state()).mode, 'light');
  // The first-launch tour, put away with Escape.
  await until('the tour', () => app.read(() => document.querySelector('[role="dialog"][aria-label="Tour"]') !== null));
  const tour = await axeOn('the tour', []);
  await press(app, Key.ESCAPE);
  await until('the tour to close', () => app.read(() => document.querySelector('[role="dialog"][aria-label="Tour"]') === null));
  const light = [...tour, ...(await checkScreens([]))];
  await press(app, Key.CONTROL, Key.SHIFT, 'l');
  await until('the dark theme', async () => (await state()).mode === 'dark');
  // Only contrast depends on the theme.
  const dark = await checkScreens(['color-contrast']);
  await press(app, Key.CONTROL, Key.SHIFT, 'l');
  await until('the light theme', async () => (await state()).mode === 'light');
  assert.deepEqual([...light, ...dark], []);
  assert.deepEqual(await pageErrors(), []);
});

// Commands that answer with a native dialog of the program's (a file chooser, the print
// dialog), put away with Escape as a user cancels it.
const NATIVE_DIALOG = new Set(['annotate.exportNotes', 'annotate.importNotes', 'annotate.exportMarkdown', 'annotate.exportMarkdownBook', 'app.print']);
// Commands that open a window of the program's own.
const OPENS_WINDOW = new Set(['window.passage', 'view.topics']);
// Commands left out, each with why. No command of the palette leaves the program or starts
// another one, so none is left out.
const SKIPPED = new Map();


const paletteRows = () =>
  app.read(() => ({
    rows: [...document.querySelectorAll('.zvo-palette-item')].map((r) => r.getAttribute('data-command-id')),
    active: document.querySelector('.zvo-palette-item[aria-selected="true"]')?.getAttribute('data-command-id') ?? null,
  }));

// Opens the palette with its key and answers the rows it offers.
async function openPalette() {
  await press(app, Key.CONTROL, 'k');
  return until('the palette rows', async () => {
    const r = await paletteRows();
    return r.rows.length > 0 ? r : null;
  });
}

// Opens the palette, moves its active row to `id` with the arrow keys and runs it with Enter.
async function runFromPalette(id) {
  const { rows } = await openPalette();
  const at = rows.indexOf(id);
  assert.ok(at >= 0, `${id} is not offered`);
  const up = rows.length - at;
  if (at <= up) for (let i = 0; i < at; i++) await press(app, Key.ARROW_DOWN);
  else for (let i = 0; i < up; i++) await press(app, Key.ARROW_UP);
  await until(`${id} to be the active row`, async () => (await paletteRows()).active === id);
  await press(app, Key.ENTER);
}

// An Undo is offered only while a toast holds one, and the highlight key gives none: taking the
// highlight away again in the verse sheet does, so that Undo is in the walk too.
async function offerAnUndo() {
  await press(app, Key.ENTER);
  await clickWhenReady(() => app.driver.findElement(By.xpath('//*[@role="dialog"]//button[normalize-space()="Remove highlight"]')));
  await until('a toast offering Undo', () =>
    app.read(() => [...document.querySelectorAll('.qw-chrome-toasts button')].some((b) => b.textContent.trim() === 'Undo')),
  );
}

const focusX = (what, id) =>
  until(what, () => {
    try {
      xdotool('windowfocus', '--sync', id);
      return true;
    } catch {
      return false;
    }
  });

async function answerNativeDialog(id, before) {
  const dialog = await until(`the native dialog of ${id}`, () => visibleX('.+')?.find((w) => !before.includes(w)));
  await focusX(`the native dialog of ${id} to take the focus`, dialog);
  xdotool('key', 'Escape');
  await until(`the native dialog of ${id} to close`, () => {
    const shown = visibleX('.+');
    return shown !== null && !shown.includes(dialog);
  });
  await focusX('the main window to take the focus', await mainXWindow());
}

test('every command the palette offers runs from the keyboard and leaves the reader working', async (t) => {
  await backToReader();
  // A verse cursor, so the commands on a verse are offered too.
  const withCursor = async () => {
    await press(app, 'j');
    await until('a verse cursor', () => app.read(() => document.querySelector('.qw-v[aria-current="true"]') !== null));
  };
  await withCursor();
  const first = new Set((await openPalette()).rows);
  await press(app, Key.ESCAPE);
  await backToReader();

  const done = [];
  const offered = new Set(first);
  const faults = [];
  for (let step = 0; step < 120; step++) {
    await withCursor();
    const { rows } = await openPalette();
    await press(app, Key.ESCAPE);
    await until('the palette to close', async () => !(await state()).overlay);
    rows.forEach((r) => offered.add(r));
    const left = rows.filter((r) => !done.includes(r) && !SKIPPED.has(r));
    if (left.length === 0) break;
    // One that came up only now may not stay offered for long (an Undo lives as long as its toast).
    const id = left.find((r) => !first.has(r)) ?? left[0];
    done.push(id);

    const windowsBefore = new Set(await app.driver.getAllWindowHandles());
    const xBefore = await until('the program’s windows', () => visibleX('.+'));
    await runFromPalette(id);
    if (NATIVE_DIALOG.has(id)) await answerNativeDialog(id, xBefore);
    if (OPENS_WINDOW.has(id)) {
      await until(`what ${id} opens`, async () => {
        if ((await app.driver.getAllWindowHandles()).length > windowsBefore.size) return true;
        return id === 'view.topics' && (await state()).view === 'topics';
      });
      await closeOtherWindows(windowsBefore, xBefore);
    }
    await frames();
    // A command that leaves the reader in view with nothing over it leaves the keyboard there too.
    const after = await state();
    if (after.view === 'reader' && !after.overlay && !NATIVE_DIALOG.has(id) && !OPENS_WINDOW.has(id)) {
      const at = await until(`focus in the reader after ${id}`, async () => ((await focusPlace()) === 'reader' ? 'reader' : null), { tries: 50 }).catch(() => focusPlace());
      if (at !== 'reader') faults.push(`${id}: focus is ${at} once it ran`);
    }
    if (id === 'annotate.highlight') await offerAnUndo();

    if (!alive()) {
      faults.push(`${id}: the program ended`);
      break;
    }
    const errors = await pageErrors();
    if (errors === null) {
      faults.push(`${id}: the page loaded again`);
      await watchPage();
    } else if (errors.length > 0) {
      faults.push(`${id}: ${errors.join('; ')}`);
      await app.read(() => window.__e2eErrors.splice(0));
    }
    await backToReader().catch((e) => {
      throw new Error(`after ${id}: ${e.message}`);
    });
    const place = await focusPlace();
    if (place !== 'reader') faults.push(`${id}: focus is ${place}`);
  }

  t.diagnostic(`ran ${done.length} commands: ${done.join(', ')}`);
  assert.deepEqual(faults, []);
  const never = [...offered].filter((r) => !done.includes(r) && !SKIPPED.has(r));
  assert.deepEqual(never, [], 'offered but never run');
  // The walk reached the commands of every group the palette shows.
  for (const id of ['bible.nextChapter', 'verse.details', 'annotate.highlight', 'view.focus', 'app.settings', 'edit.undo']) {
    assert.ok(done.includes(id), `${id} was not run; ran ${done.join(', ')}`);
  }
  assert.deepEqual(app.errorLines(), []);
});
