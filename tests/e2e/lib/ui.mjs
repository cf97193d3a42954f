// What a user does in the window, as real input: WebDriver element clicks and key actions reach
// the web view as events; the menu bar is worked from the keyboard through xdotool.
import { execFileSync } from 'node:child_process';
import { By, Key } from 'selenium-webdriver';
import { sleep, until, xdotool } from './app.mjs';

export { By, Key };

export const byText = (tag, text) => By.xpath(`//${tag}[normalize-space()=${JSON.stringify(text)}]`);

// Closes the first-launch tour the way a reader does, with its Skip button.
export async function skipTour(app) {
  const skip = await app.driver.findElement(byText('button', 'Skip'));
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

function visibleWindows(app) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(app.programPid()), '--name', '.*'], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'ignore'],
    })
      .split('\n')
      .filter(Boolean);
  } catch {
    return [];
  }
}

// The dialog on top, with its name and text (reading only).
export function openDialog(app) {
  return app.read(() => {
    const all = [...document.querySelectorAll('[role="dialog"], dialog[open]')];
    const d = all[all.length - 1];
    return d ? { name: d.getAttribute('aria-label') || '', text: d.innerText } : null;
  });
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
