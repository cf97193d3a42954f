// What a user does in the window, as real input: WebDriver element clicks and key actions reach
// the web view as events; the menu bar is worked from the keyboard through xdotool.
import { execFileSync } from 'node:child_process';
import { By, Key } from 'selenium-webdriver';
import { sleep, until, xdotool } from './app.mjs';

export { By, Key };

export const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()=${JSON.stringify(text)}]`);

// Closes the first-launch tour the way a reader does, with its Skip button.
// The tour's card is loaded on first use, so it may come a moment after the first chapter.
export async function skipTour(app) {
  const skip = await until('the tour', async () => (await app.driver.findElements(byText('button', 'Skip')))[0]);
  await skip.click();
  await until('the tour to close', () => app.read(() => document.querySelector('[aria-label="Tour"]') === null));
}

// Presses keys in the web view (a chord when several are held, as in Control+K).
export async function press(app, ...keys) {
  let actions = app.driver.actions({ async: true });
  for (const k of keys) actions = actions.keyDown(k);
  for (const k of [...keys].reverse()) actions = actions.keyUp(k);
  await actions.perform();
}

export async function typeText(app, text) {
  await app.driver.actions({ async: true }).sendKeys(text).perform();
}

// Opens a menu of the menu bar from the keyboard (F10 opens the first, File) and runs the item
// reached by the arrow keys given, e.g. menu(app, ['Left'], ['Up']) for the last item of the
// last menu.
export async function menu(app, across, down) {
  const w = app.xWindow();
  // The menu is open once a popup window of the program is mapped; keys sent before it grabs
  // the keyboard would go to the web view instead.
  const shown = () => visibleWindows(app).length;
  const before = shown();
  xdotool('windowfocus', '--sync', w);
  xdotool('key', 'F10');
  await until('the menu to open', () => shown() > before, { tries: 100 });
  // Once the menu holds the keyboard, the keys reach it in the order sent.
  for (const k of [...across, ...down]) xdotool('key', k);
  xdotool('key', 'Return');
}

// The mapped windows xdotool finds for the program: without `all`, a window that has a name or
// the program's process (GTK's popups among them); with it, only those of the program's process.
function searchWindows(app, all) {
  const args = ['search', ...(all ? ['--all'] : []), '--onlyvisible', '--pid', String(app.programPid()), '--name', '.*'];
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
      .split('\n')
      .filter(Boolean);
  } catch {
    return [];
  }
}

function visibleWindows(app) {
  return searchWindows(app, false);
}

// The dialog on top, with its name and text (reading only).
export function openDialog(app) {
  return app.read(() => {
    const all = [...document.querySelectorAll('[role="dialog"], dialog[open]')];
    const d = all[all.length - 1];
    return d ? { name: d.getAttribute('aria-label') || '', text: d.innerText } : null;
  });
}

// Resolves once what the page shows has come to rest: its fonts loaded, no animation or
// transition still running (endless ones aside), and two frames painted since.
export async function settled(app) {
  await until('the page to come to rest', () =>
    app.driver.executeAsyncScript((done) => {
      const moving = () =>
        document.getAnimations().some((a) => a.playState === 'running' && a.effect?.getComputedTiming().iterations !== Infinity);
      if (document.fonts.status !== 'loaded' || moving()) return done(false);
      requestAnimationFrame(() => requestAnimationFrame(() => done(!moving())));
    }),
    { tries: 100 },
  );
}

// The dialog on top once it has shown its content: named `name`, nothing in it still loading,
// and painted at rest.
export async function dialogShown(app, name) {
  const d = await until(`the dialog "${name}" with its content`, async () => {
    const o = await openDialog(app);
    return o && o.name === name && o.text.trim() !== '' && !/Loading/.test(o.text) ? o : null;
  });
  await settled(app);
  return d;
}

// Clicks what find() returns once it can take a click: a control still moving into place or
// covered for a moment by a toast is tried again, for a few seconds.
export async function clickWhenReady(find, { tries = 25 } = {}) {
  let last;
  for (let i = 0; i < tries; i++) {
    try {
      await (await find()).click();
      return;
    } catch (e) {
      if (!/NotInteractable|ClickIntercepted|StaleElement|NoSuchElement/.test(e.name)) throw e;
      last = e;
      await sleep(200);
    }
  }
  throw last;
}

// Runs a command of the palette by its id: Ctrl+K, its words typed, Enter once it is the chosen
// row.
export async function runFromPalette(app, id, words) {
  await press(app, Key.CONTROL, 'k');
  await until('the palette', () => app.read(() => document.querySelector('[role="listbox"][aria-label="Commands"]') !== null));
  await typeText(app, words);
  await until(`${id} chosen in the palette`, () =>
    app.read((want) => document.querySelector('[role="option"][aria-selected="true"]')?.getAttribute('data-command-id') === want, id),
  );
  await press(app, Key.ENTER);
}

// The program's mapped X windows, as xdotool lists them.
export function programXWindows(app) {
  return visibleWindows(app);
}

// A window of the program that was not on the screen before (a chooser, a confirmation); GDK's
// 1×1 leader windows that come with a dialog are passed over.
export async function newXWindow(app, before, what = 'a new window') {
  const sized = (id) => !/Geometry: 1x1\b/.test(xdotool('getwindowgeometry', id));
  return until(what, () => visibleWindows(app).find((id) => !before.includes(id) && sized(id)), { tries: 150 });
}

// GDK's 1×1 leader windows and the location field's completion list (a strip 48 px high) are
// too small to be dialogs; the replace question is the one with no name (the chooser bears the
// program's).
function dialogSized(id) {
  try {
    const out = execFileSync('xdotool', ['getwindowgeometry', '--shell', id], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return Number(/WIDTH=(\d+)/.exec(out)?.[1] ?? 0) > 100 && Number(/HEIGHT=(\d+)/.exec(out)?.[1] ?? 0) > 100;
  } catch {
    return false;
  }
}
function tiny(id) {
  try {
    return /Geometry: 1x1\b/.test(execFileSync('xdotool', ['getwindowgeometry', id], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
  } catch {
    return true;
  }
}
function unnamed(id) {
  try {
    return execFileSync('xdotool', ['getwindowname', id], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim() === '';
  } catch {
    return false;
  }
}
function quiet(...args) {
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 10000 }).trim();
  } catch {
    return null;
  }
}

// Gives the keyboard to a window and waits until X says it holds it: a window just mapped
// answers BadMatch until it is viewable, and keys sent before it holds the focus go elsewhere.
async function takeFocus(id, what) {
  await until(what, () => {
    quiet('windowfocus', '--sync', id);
    return quiet('getwindowfocus') === id;
  }, { tries: 200, every: 50 });
}

// What a text field of the focused window holds: Ctrl+A selects it all, and GTK offers a
// selection as X's primary one (reading only).
function fieldText() {
  xdotool('key', '--clearmodifiers', 'ctrl+a');
  try {
    return execFileSync('xclip', ['-o', '-selection', 'primary'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 5000 });
  } catch {
    return null;
  }
}

// Runs open() (what brings up one of GTK's choosers: a click, a palette command) and answers the
// chooser as a user does, with keys sent to its window: for a path, Alt+Home leaves the Recent
// list (where a typed path cannot be chosen), Ctrl+L gives the location field (in a save
// chooser, the name field), and the path is typed over what it holds, then Return; a replace
// question that follows is answered with Return, its default (Replace). A null path puts the
// chooser away with Escape. What the field holds is read back before Return: typing that began
// before GTK had the field up, or that its completion changed, is typed again, and a completion
// list left open is closed first (with Escape, only while it shows, since Escape in the chooser
// itself cancels it). A Return the completion took is given again. Resolves once the chooser has
// gone and the program's window has the focus back; whether the right path was taken is for the
// caller to check. A folder chosen should hold no folder of its own (a Return given again could
// choose the first one of the list).
export async function answerChooser(app, open, file) {
  const known = ownWindows(app);
  await open();
  const chooser = await until('the chooser', () => ownWindows(app).find((w) => !known.includes(w) && dialogSized(w)), { tries: 300, every: 50 });
  const shown = () => ownWindows(app);
  const closed = () => !shown().includes(chooser);
  const others = () => shown().filter((w) => w !== chooser && !known.includes(w) && !tiny(w));
  const question = () => others().find((w) => dialogSized(w) && unnamed(w));
  const completion = () => others().find((w) => !dialogSized(w));
  const tried = [];
  await takeFocus(chooser, 'the chooser to take the focus');
  if (file === null) {
    for (let i = 0; i < 10 && !closed(); i++) {
      if (completion()) xdotool('key', '--clearmodifiers', 'Escape');
      await takeFocus(chooser, 'the chooser to take the focus').catch(() => null);
      xdotool('key', '--clearmodifiers', 'Escape');
      await until('the chooser to close', closed, { tries: 20 }).catch(() => null);
    }
  } else {
    for (let attempt = 0; attempt < 8 && !closed(); attempt++) {
      const q = question();
      if (q) {
        await takeFocus(q, 'the replace question to take the focus');
        xdotool('key', '--clearmodifiers', 'Return');
        // The chooser goes right after its question; keys sent meanwhile would reach the
        // program's window.
        await until('the chooser to close after its question', closed, { tries: 50 }).catch(() => null);
        tried.push('replace question answered');
        continue;
      }
      if (completion()) {
        xdotool('key', '--clearmodifiers', 'Escape');
        await until('the completion list to close', () => !completion(), { tries: 20 }).catch(() => null);
      }
      await takeFocus(chooser, 'the chooser to take the focus back');
      if (attempt === 0) xdotool('key', '--clearmodifiers', 'alt+Home');
      xdotool('key', '--clearmodifiers', 'ctrl+l');
      await takeFocus(chooser, 'the chooser to keep the focus');
      xdotool('key', '--clearmodifiers', 'ctrl+a');
      xdotool('type', '--clearmodifiers', '--delay', '10', file);
      const held = await until('the field to hold the path', () => {
        const t = fieldText();
        return t === file || t === `${file}/` ? t : null;
      }, { tries: 10 }).catch(() => null);
      if (held === null) {
        tried.push(closed() ? 'closed while typing' : `the field held ${JSON.stringify(fieldText())}`);
        continue;
      }
      // A Return the completion takes ends with the field still up; one more is given.
      for (let r = 0; r < 3 && !closed() && !question(); r++) {
        xdotool('key', '--clearmodifiers', 'Return');
        await until('the chooser to close or ask', () => closed() || question(), { tries: 20 }).catch(() => null);
      }
      tried.push(`Return on ${JSON.stringify(held)}`);
    }
    if (!closed()) throw new Error(`the chooser did not take ${file}: ${tried.join('; ')}`);
  }
  await until('the chooser to close', closed, { tries: 150 });
  // No window manager runs to hand the focus back to the window the chooser came from.
  await takeFocus(app.xWindow(), 'the main window to take the focus back');
}

// The mapped windows of this program alone (another instance may share the X server).
function ownWindows(app) {
  return searchWindows(app, true);
}

// Goes to a reference through the palette; resolves once the reader shows its chapter.
export async function goTo(app, reference, chapterId) {
  await press(app, Key.CONTROL, 'k');
  await until('the palette', () => openDialog(app));
  await typeText(app, reference);
  await until('the reference row', () =>
    app.read((r) => [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes(r)), reference),
  );
  await press(app, Key.ENTER);
  await until(`chapter ${chapterId}`, () =>
    app.read((c) => document.querySelector(`section.qw-chapter[data-chapter="${c}"] .qw-v`) !== null, chapterId),
  );
}

// The colour key of the highlight painted on a verse, or null: a whole verse carries it as an
// attribute of its runs, a span as a range in the page's highlight registry (reading only).
export function paintedHighlight(app, verseId) {
  return app.read((v) => {
    const runs = [...document.querySelectorAll(`.qw-v[data-v="${v}"]`)];
    const whole = runs.find((run) => run.hasAttribute('data-highlight'));
    if (whole) return whole.getAttribute('data-highlight');
    if (!globalThis.CSS?.highlights) return null;
    for (const [name, h] of CSS.highlights) {
      if (!name.startsWith('qw-mark-')) continue;
      for (const r of h) if (!r.collapsed && runs.some((run) => r.intersectsNode(run))) return name.slice('qw-mark-'.length);
    }
    return null;
  }, verseId);
}

const selectionToolbarShown = (app) =>
  app.read(() => document.querySelector('[role="toolbar"][aria-label="Selection actions"]:not([data-covered])') !== null);

// Closes what lies over the reader (a sheet, a dialog, the selection toolbar) with Escape.
export async function uncover(app) {
  for (let i = 0; i < 3 && ((await openDialog(app)) !== null || (await selectionToolbarShown(app))); i++) {
    await press(app, Key.ESCAPE);
    await until('the reader to be uncovered', async () => (await openDialog(app)) === null && !(await selectionToolbarShown(app)), {
      tries: 30,
    }).catch(() => null);
  }
}

// Clicks a verse's text until its selection toolbar shows.
export async function selectVerse(app, verseId) {
  await uncover(app);
  for (let attempt = 0; attempt < 3; attempt++) {
    if (await selectionToolbarShown(app)) return;
    let run = null;
    for (const r of await app.driver.findElements(By.css(`.qw-v[data-v="${verseId}"]`)))
      if (run === null && (await app.read((el) => el.textContent.trim().length, r)) > 10) run = r;
    if (run === null) throw new Error(`no run of ${verseId} to click`);
    await clickWhenReady(async () => run, { tries: 10 });
    if (await until('the selection toolbar', () => selectionToolbarShown(app), { tries: 30 }).catch(() => false)) return;
  }
  throw new Error('the selection toolbar did not show');
}

// Chooses the verse and presses a button of its selection toolbar (by the start of its name or
// its words) until done() says the action took: a click while the toolbar is placed misses it.
export async function verseAction(app, verseId, name, done) {
  const button = () =>
    app.driver.findElement(
      By.xpath(
        `//*[@role="toolbar"][@aria-label="Selection actions"]//button[starts-with(@aria-label, ${JSON.stringify(name)}) or normalize-space()=${JSON.stringify(name)}]`,
      ),
    );
  for (let attempt = 0; ; attempt++) {
    await selectVerse(app, verseId);
    await clickWhenReady(button);
    if (await until(`${name} to take`, done, { tries: 30 }).catch(() => false)) return;
    if (attempt >= 3) throw new Error(`${name} did not take on ${verseId}`);
    await press(app, Key.ESCAPE);
  }
}

// Writes a verse note from the selection toolbar's Note button and saves it.
export async function writeNote(app, verseId, text) {
  await verseAction(app, verseId, 'Note', () => app.read(() => document.querySelector('textarea') !== null));
  await clickWhenReady(() => app.driver.findElement(By.css('textarea')));
  await typeText(app, text);
  await clickWhenReady(() => app.driver.findElement(byText('button', 'Save')));
  await until('the note to be saved', () =>
    app.read(() => document.querySelector('textarea') === null || !document.querySelector('textarea').value),
  );
  await uncover(app);
}

// Opens Settings at one of its categories from the keyboard and the category rail.
export async function openSettings(app, category) {
  await uncover(app);
  await press(app, Key.CONTROL, ',');
  await until('Settings', async () => (await openDialog(app))?.name === 'Settings');
  const tab = `//*[@role="tablist"][@aria-label="Settings categories"]//*[@role="tab"][normalize-space()=${JSON.stringify(category)}]`;
  await clickWhenReady(() => app.driver.findElement(By.xpath(tab)));
  await until(`the ${category} pane`, async () => (await app.driver.findElement(By.xpath(tab)).getAttribute('aria-selected')) === 'true');
}
