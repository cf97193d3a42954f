// Drives the real program: WebKitWebDriver starts it with --automation under the X server the
// suite runs in, with a data folder of the case's own. Acting goes through WebDriver actions
// (real key and pointer events to the web view) or xdotool (real X events to the window);
// script evaluation only reads (but for the paint a screenshot asks for, below).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';
import webdriver from 'selenium-webdriver/lib/webdriver.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const ROOT = path.resolve(here, '../../..');
export const PRESET = process.env.OSTRANE_E2E_PRESET || 'debug';
export const PROGRAM = process.env.OSTRANE_E2E_PROGRAM || path.join(ROOT, 'build', PRESET, 'shell', 'ostrane');
export const BRIDGE_RUN =
  process.env.OSTRANE_E2E_BRIDGE || path.join(ROOT, 'build', PRESET, 'tools', 'bridge-run', 'ostrane-bridge-run');
export const WM_CLOSE =
  process.env.OSTRANE_E2E_WM_CLOSE || path.join(ROOT, 'build', PRESET, 'tests', 'e2e', 'ostrane-e2e-wm-close');
export const CONTENT = path.join(path.dirname(PROGRAM), 'content', 'bsb.sqlite');
export const SCREENS = process.env.OSTRANE_E2E_SCREENS || path.join(ROOT, 'build', 'e2e', 'screens');
export const FIRST_CHAPTER_MARK = 'ostrane:first-chapter';
export const APP_ID = 'app.ostrane.BibleApp';
export const TITLE = 'Ostrane Bible App';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls fn until it returns a truthy value; the last error or value is in the failure.
export async function until(what, fn, { tries = 600, every = 100 } = {}) {
  let last;
  for (let i = 0; i < tries; i++) {
    try {
      const v = await fn();
      if (v) return v;
      last = v;
    } catch (e) {
      last = e;
    }
    await sleep(every);
  }
  throw new Error(`timed out waiting for ${what}; last: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
}

// A fresh folder standing in for the user's XDG_DATA_HOME.
export function tempHome(name = 'case') {
  return fs.mkdtempSync(path.join(os.tmpdir(), `ostrane-e2e-${name}-`));
}

// A fresh folder under build/e2e/folders, for paths typed into a chooser: its location field
// completes each part typed, and a crowded /tmp makes that slow.
export function tempFolder(name = 'folder') {
  const parent = path.join(ROOT, 'build', 'e2e', 'folders');
  fs.mkdirSync(parent, { recursive: true });
  return fs.mkdtempSync(path.join(parent, `${name}-`));
}

export function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

function children(pid) {
  try {
    return fs
      .readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8')
      .split(/\s+/)
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

function descendants(pid) {
  const out = [];
  for (const c of children(pid)) out.push(c, ...descendants(c));
  return out;
}

// One process's memory in kB (zeros when it has gone): its proportional set size, and the
// anonymous part of it, which other processes sharing its libraries cannot make smaller.
export function memoryKb(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? 0);
    return { pss: field('Pss'), anon: field('Pss_Anon') };
  } catch {
    return { pss: 0, anon: 0 };
  }
}

export function pssKb(pid) {
  return memoryKb(pid).pss;
}

export class App {
  constructor({ home, driverProc, driver, stderrPath, port }) {
    this.home = home;
    this.dataDir = path.join(home, APP_ID);
    this.driverProc = driverProc;
    this.driver = driver;
    this.stderrPath = stderrPath;
    this.port = port;
  }

  // The program's process (the driver's child) and its web processes.
  programPid() {
    return children(this.driverProc.pid)[0];
  }
  processTree() {
    const pid = this.programPid();
    return pid ? [pid, ...descendants(pid)] : [];
  }
  pssKb() {
    return this.processTree().reduce((sum, pid) => sum + pssKb(pid), 0);
  }
  // The program and each of its web processes: name, PSS and anonymous PSS in kB.
  memory() {
    return this.processTree().map((pid) => {
      let name = '?';
      try {
        name = path.basename(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]);
      } catch {
        // gone
      }
      return { pid, name, ...memoryKb(pid) };
    });
  }

  stderr() {
    try {
      return fs.readFileSync(this.stderrPath, 'utf8');
    } catch {
      return '';
    }
  }
  // The shell's own error lines on standard error.
  errorLines() {
    return this.stderr()
      .split('\n')
      .filter((l) => l.startsWith('ostrane: '));
  }

  // Reading only: script evaluation never acts on the page.
  read(fn, ...args) {
    return this.driver.executeScript(fn, ...args);
  }

  async waitForChapter() {
    return until('the first chapter', () =>
      this.read(
        (mark) => performance.getEntriesByName(mark).length > 0 && document.querySelector('.qw-v[data-v]') !== null,
        FIRST_CHAPTER_MARK,
      ),
    );
  }

  // The X window of the program that holds the title, as xdotool finds it (--all: this program's
  // window with that title, not any window that has either).
  // A window that goes while xdotool looks at it ends xdotool with BadWindow; it looks again.
  xWindow(name = TITLE) {
    const pid = this.programPid();
    for (let attempt = 1; ; attempt++) {
      try {
        const ids = xdotool('search', '--sync', '--all', '--onlyvisible', '--pid', String(pid), '--name', `^${name}$`).split('\n');
        return ids.filter(Boolean)[0];
      } catch (e) {
        if (attempt >= 20 || !/BadWindow/.test(String(e.stderr ?? e.message))) throw e;
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 50);
      }
    }
  }

  // Closes a window of the program as a window manager's close button does.
  closeXWindow(id) {
    execFileSync(WM_CLOSE, [String(id)]);
  }

  async screenshot(name) {
    fs.mkdirSync(SCREENS, { recursive: true });
    // A view that composites nothing (a machine without a GPU) answers a screenshot at its next
    // paint, and a page at rest paints nothing: until the screenshot is answered, the page is
    // asked for a paint of nothing visible (a transparent outline, put back a frame later).
    let answered = false;
    const shot = this.driver.takeScreenshot().finally(() => {
      answered = true;
    });
    while (!answered) {
      await this.driver
        .executeScript(() => {
          const style = document.documentElement.style;
          const before = style.outline;
          style.outline = '1px solid transparent';
          requestAnimationFrame(() => {
            style.outline = before;
          });
        })
        .catch(() => null);
      await Promise.race([shot.catch(() => null), sleep(100)]);
    }
    const png = await shot;
    const file = path.join(SCREENS, `${name}.png`);
    fs.writeFileSync(file, Buffer.from(png, 'base64'));
    return file;
  }

  // Ends the session and the program, then the driver; waits for both.
  async close() {
    try {
      await this.driver.quit();
    } catch {
      // the program may have ended already
    }
    await this.stopDriver();
  }

  async stopDriver() {
    const pid = this.programPid();
    if (pid) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // gone
      }
      await until('the program to end', () => !fs.existsSync(`/proc/${pid}`), { tries: 300 }).catch(() => {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // gone
        }
      });
    }
    if (this.driverProc.exitCode === null) {
      const ended = new Promise((r) => this.driverProc.once('exit', r));
      this.driverProc.kill('SIGTERM');
      await ended;
    }
  }

  // Waits for the program to end by itself (File > Exit), then stops the driver.
  async waitForExit() {
    const pid = this.programPid();
    if (pid) await until('the program to exit', () => !fs.existsSync(`/proc/${pid}`) || isZombie(pid), { tries: 300 });
    await this.stopDriver();
  }
}

function isZombie(pid) {
  try {
    return /^State:\s+Z/m.test(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  } catch {
    return true;
  }
}

// Starts the program in a session of its own. `home` is the XDG_DATA_HOME to use.
export async function launch({ home = tempHome(), env = {}, args = ['--automation'] } = {}) {
  if (!fs.existsSync(PROGRAM)) throw new Error(`no program at ${PROGRAM}`);
  const port = await freePort();
  const stderrPath = path.join(home, `stderr-${port}.log`);
  const driverLog = fs.openSync(path.join(home, `driver-${port}.log`), 'a');
  const driverProc = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: {
      ...process.env,
      XDG_DATA_HOME: home,
      GSETTINGS_BACKEND: 'memory',
      NO_AT_BRIDGE: '1',
      ASAN_OPTIONS: process.env.ASAN_OPTIONS || 'detect_leaks=0',
      UBSAN_OPTIONS: process.env.UBSAN_OPTIONS || 'print_stacktrace=1',
      OSTRANE_E2E_PROGRAM_REAL: PROGRAM,
      OSTRANE_E2E_STDERR: stderrPath,
      ...env,
    },
    stdio: ['ignore', driverLog, driverLog],
  });
  fs.closeSync(driverLog);
  const url = `http://127.0.0.1:${port}`;
  await until('WebKitWebDriver', async () => {
    if (driverProc.exitCode !== null) throw new Error(`WebKitWebDriver ended with ${driverProc.exitCode}`);
    const res = await fetch(`${url}/status`).catch(() => null);
    return res && res.ok;
  });
  const caps = new Map([
    ['webkitgtk:browserOptions', { binary: path.join(here, 'program.sh'), args }],
  ]);
  const driver = webdriver.WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  await driver.getSession();
  await driver.manage().setTimeouts({ script: 30000 });
  return new App({ home, driverProc, driver, stderrPath, port });
}

// The engine's answer to one command over tools/bridge-run on the same data folder.
export function bridge(dataDir, commands) {
  const input = commands.map((c) => JSON.stringify(c)).join('\n') + '\n';
  const out = execFileSync(BRIDGE_RUN, ['--data-dir', dataDir, '--content', CONTENT], {
    input,
    encoding: 'utf8',
    env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
  });
  return out
    .split('\n')
    .filter(Boolean)
    .map((l) => JSON.parse(l));
}

// GLib's criticals (a GTK or GDK function's check failed, most often on a widget already
// destroyed) and the GObject warnings about a cast of freed memory, from the program or any of
// its libraries: each one is a fault, even when nothing crashed.
export function nativeCriticalLines(app) {
  return app
    .stderr()
    .split('\n')
    .filter((l) => /\bCRITICAL \*\*|GLib-GObject-WARNING \*\*/.test(l));
}

// Errors the pages did not catch (exceptions and rejected promises nobody handled) and surfaces
// that failed to render: a driven program writes its pages' console to standard error.
export function pageErrorLines(app) {
  return app
    .stderr()
    .split('\n')
    .filter((l) => /CONSOLE JS ERROR|a surface failed to render/.test(l));
}
