// Page benchmarks: builds the bundle and the frame harness, serves them, drives Debian's
// chromium through playwright-core with the page-side double, measures inside the page and
// prints the median and worst of repeated runs against each target.
import { accessSync, constants } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { STUDY_HARNESS, studyRows } from './study.mjs';
import { build, createServer as createViteServer } from 'vite';
import { readerRows } from './reader.mjs';
import { findingRows } from './finding.mjs';
import { mainScript as mainScriptOf } from './main-script.mjs';

// The script the page must load before the first chapter, as built.
const MAIN_SCRIPT_KIB = 350;

const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

const POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' data:; " +
  "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-src 'none'";
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.ttf': 'font/ttf' };

function findChromium() {
  if (process.env.OSTRANE_CHROMIUM) return process.env.OSTRANE_CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium was not found on PATH (install the Debian package chromium)');
}

async function buildInto(root, input) {
  const outDir = await mkdtemp(join(tmpdir(), 'ostrane-bench-'));
  await build({
    configFile: join(repo, 'vite.config.ts'),
    mode: 'production',
    logLevel: 'error',
    ...(root === undefined ? {} : { root }),
    build: { outDir, emptyOutDir: true, sourcemap: false, ...(input === undefined ? {} : { rollupOptions: { input } }) },
  });
  return outDir;
}

async function serve(dir) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent((req.url ?? '/').split('?')[0] ?? '/');
    const rel = normalize(path.slice(1) || 'index.html');
    if (rel.startsWith('..')) return void res.writeHead(403).end();
    readFile(join(dir, rel)).then(
      (body) => {
        const type = TYPES[extname(rel)] ?? 'application/octet-stream';
        const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
        if (type.startsWith('text/html')) headers['Content-Security-Policy'] = POLICY;
        res.writeHead(200, headers).end(body);
      },
      () => res.writeHead(404).end(),
    );
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(() => r())) };
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], worst: sorted[sorted.length - 1] };
}

// The page-side double is loaded through the build's own resolution (it imports the shell's page bridge).
let doubleScript = () => {
  throw new Error('the double is not loaded yet');
};
async function loadDouble() {
  const vite = await createViteServer({ configFile: join(repo, 'vite.config.ts'), logLevel: 'error', server: { middlewareMode: true, hmr: false } });
  try {
    const mod = await vite.ssrLoadModule(join(repo, 'tests/support/native-double.js'));
    doubleScript = (options = {}) => mod.nativeDoubleScript(options);
  } finally {
    await vite.close();
  }
}

// The shell counts as running at the page's own mark, as the real-window bench reads it.
const SHELL_RUNNING_MARK = 'ostrane:shell-running';

async function pageLoad(context, url, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const page = await context.newPage();
    await page.addInitScript({ content: doubleScript() });
    await page.goto(`${url}/index.html`);
    await page.waitForFunction((mark) => performance.getEntriesByName(mark).length > 0, SHELL_RUNNING_MARK);
    times.push(await page.evaluate((mark) => performance.getEntriesByName(mark)[0].startTime, SHELL_RUNNING_MARK));
    await page.close();
  }
  return times;
}

async function paletteKeystroke(context, url, runs) {
  const page = await context.newPage();
  await page.addInitScript({ content: doubleScript() });
  await page.goto(`${url}/index.html`);
  await page.waitForSelector('.fake-reader');
  await page.keyboard.press('Control+k');
  await page.waitForSelector('.zvo-palette-input');
  const times = await page.evaluate((n) => {
    const input = document.querySelector('.zvo-palette-input');
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    const words = ['next chapter', 'highlight', 'print', 'go to john'];
    const out = [];
    for (let i = 0; i < n; i++) {
      const word = words[i % words.length];
      setValue.call(input, '');
      input.dispatchEvent(new Event('input', { bubbles: true }));
      for (let j = 1; j <= word.length; j++) {
        setValue.call(input, word.slice(0, j));
        const t0 = performance.now();
        // React answers a typed character synchronously: the rows are re-ranked and committed here.
        input.dispatchEvent(new Event('input', { bubbles: true }));
        out.push(performance.now() - t0);
      }
    }
    return out;
  }, runs);
  await page.close();
  return times;
}

async function cursorRebuild(context, url, runs) {
  const page = await context.newPage();
  await page.addInitScript({ content: doubleScript() });
  await page.goto(`${url}/index.html`);
  await page.waitForSelector('.fake-reader');
  await page.waitForTimeout(200);
  const result = await page.evaluate(async (n) => {
    const calls = window.__OSTRANE_DOUBLE__.calls;
    const before = calls.length;
    const out = [];
    for (let i = 0; i < n; i++) out.push(window.__FAKE__.moveCursor());
    await new Promise((r) => setTimeout(r, 100));
    return { times: out, ipc: calls.length - before };
  }, runs);
  await page.close();
  return result;
}


// --- The chrome: About with its notices, Settings, Shortcuts and a preference repaint ---------
const CHROME_ENGINE = {
  getBooks: [],
  getPosition: null,
  getContentMeta: { edition: 'reference', schemaVersion: 3, sourceTag: 'bench', sourceCommit: '0123456789', builtAt: 'now', versesSha256: 'ab'.repeat(32), verseCount: 31102 },
  getCredits: { scriptureText: 'Public domain.', thisEdition: 'Ours.', typography: 'Charis SIL.', compilation: null },
};
const chromeDouble = () => doubleScript({ store: { 'app.firstRunStrip': 'dismissed' }, responders: CHROME_ENGINE });

async function chromePage(context, url) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.addInitScript({ content: chromeDouble() });
  await page.goto(`${url}/index.html`);
  await page.waitForSelector('.qw-chrome-appbar');
  return page;
}

// Clicks in the page and answers the ms until the selector is in the document and painted once.
const untilPainted = ({ selector, clickSelector }) =>
  new Promise((resolve) => {
    const t0 = performance.now();
    document.querySelector(clickSelector).click();
    const tick = () => {
      if (document.querySelector(selector) !== null) requestAnimationFrame(() => resolve(performance.now() - t0));
      else requestAnimationFrame(tick);
    };
    tick();
  });

async function aboutOpen(context, url, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const page = await chromePage(context, url);
    await page.click('.zvo-action-settings');
    await page.waitForSelector('role=tab[name="About"]');
    await page.evaluate(() => Array.from(document.querySelectorAll('[role="tab"]')).find((t) => t.textContent === 'About').setAttribute('data-bench', 'about'));
    times.push(await page.evaluate(untilPainted, { selector: '.qw-chrome-license-packages', clickSelector: '[data-bench="about"]' }));
    await page.close();
  }
  return times;
}

async function largestLicence(context, url, runs, entryName) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const page = await chromePage(context, url);
    await page.click('.zvo-action-settings');
    await page.click('role=tab[name="About"]');
    await page.click('.qw-chrome-license-packages > summary');
    times.push(
      await page.evaluate((name) => {
        const entry = Array.from(document.querySelectorAll('.qw-chrome-license-entry')).find((li) => li.querySelector('.zvo-license-name')?.textContent === name);
        const summaries = Array.from(entry.querySelectorAll('.qw-chrome-license-text > summary'));
        return new Promise((resolve) => {
          const t0 = performance.now();
          for (const s of summaries) s.click();
          const tick = () => {
            if (entry.querySelectorAll('pre').length === summaries.length) requestAnimationFrame(() => resolve(performance.now() - t0));
            else requestAnimationFrame(tick);
          };
          tick();
        });
      }, entryName),
    );
    await page.close();
  }
  return times;
}

async function settingsFirstPane(context, url, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const page = await chromePage(context, url);
    times.push(await page.evaluate(untilPainted, { selector: '[role="tabpanel"] [role="radiogroup"]', clickSelector: '.zvo-action-settings' }));
    await page.close();
  }
  return times;
}

async function shortcutsPane(context, url, runs) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const page = await chromePage(context, url);
    await page.click('.zvo-action-settings');
    await page.waitForSelector('role=tab[name="Shortcuts"]');
    const n = await page.evaluate(() => {
      const tab = Array.from(document.querySelectorAll('[role="tab"]')).find((t) => t.textContent === 'Shortcuts');
      tab.setAttribute('data-bench', 'shortcuts');
      return 0;
    });
    times.push(n + (await page.evaluate(untilPainted, { selector: '.qw-chrome-shortcut-row', clickSelector: '[data-bench="shortcuts"]' })));
    await page.close();
  }
  return times;
}

async function presentationRepaint(context, url, runs) {
  const page = await chromePage(context, url);
  const times = await page.evaluate((n) => {
    const out = [];
    for (let i = 0; i < n; i++) {
      const radio = document.querySelector(`.zvo-statusbar [role="radio"][aria-checked="false"]`);
      const t0 = performance.now();
      // A discrete event commits synchronously: the bars are re-rendered when click returns.
      radio.click();
      out.push(performance.now() - t0);
    }
    return out;
  }, runs);
  await page.close();
  return times;
}

async function reflowAll(texts) {
  const ts = await import('typescript');
  const source = await readFile(join(repo, 'src/help/reflow.ts'), 'utf8');
  const js = ts.default.transpileModule(source, { compilerOptions: { module: ts.default.ModuleKind.ESNext, target: ts.default.ScriptTarget.ES2022 } }).outputText;
  const dir = await mkdtemp(join(tmpdir(), 'ostrane-bench-reflow-'));
  const file = join(dir, 'reflow.mjs');
  await (await import('node:fs/promises')).writeFile(file, js);
  const { reflowLicense } = await import(pathToFileURL(file).href);
  const bytes = texts.reduce((n, t) => n + Buffer.byteLength(t), 0);
  const times = [];
  for (let i = 0; i < 5; i++) {
    const t0 = performance.now();
    for (const t of texts) reflowLicense(t);
    times.push(performance.now() - t0);
  }
  await rm(dir, { recursive: true, force: true });
  return { times, mb: bytes / 1e6 };
}

async function main() {
  const chromiumPath = findChromium();
  await loadDouble();
  const harnessRoot = join(repo, 'tests/browser/frame-harness');
  const studyRoot = join(repo, STUDY_HARNESS);
  const [bundleDir, harnessDir, studyDir] = await Promise.all([
    buildInto(undefined, undefined),
    buildInto(harnessRoot, join(harnessRoot, 'index.html')),
    buildInto(studyRoot, join(studyRoot, 'index.html')),
  ]);
  const [bundle, harness, study] = await Promise.all([serve(bundleDir), serve(harnessDir), serve(studyDir)]);
  const userDataDir = await mkdtemp(join(tmpdir(), 'ostrane-bench-chromium-'));
  const asRoot = process.getuid?.() === 0;
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath,
    headless: true,
    chromiumSandbox: !asRoot,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', ...(asRoot ? ['--no-sandbox'] : [])],
  });
  const rows = [];
  let mainScript = null;
  let missed = false;
  try {
    rows.push({ name: 'page load to the shell running', target: 150, ...summary(await pageLoad(context, bundle.url, 15)) });
    rows.push({ name: 'one palette keystroke', target: 8, ...summary(await paletteKeystroke(context, harness.url, 20)) });
    const rebuild = await cursorRebuild(context, harness.url, 200);
    rows.push({ name: 'context rebuild on a cursor move that changes nothing', target: 1, ...summary(rebuild.times), extra: `IPC calls: ${rebuild.ipc}` });
    const { generateNotices } = await import('../../tools/licenses/notices.mjs');
    const fontText = (f) => readFile(join(bundleDir, 'fonts', f), 'utf8');
    const font = { ecosystem: 'font', name: 'Charis SIL', version: '', spdx: 'OFL-1.1', texts: [await fontText('CharisSIL-OFL.txt'), await fontText('FONTLOG.txt')] };
    const notices = generateNotices({ root: repo, fonts: font });
    rows.push({ name: 'About: notices chunk loaded and first painted', target: 100, ...summary(await aboutOpen(context, bundle.url, 8)) });
    {
      const [largestId] = Object.entries(notices.texts).sort((a, b) => b[1].length - a[1].length)[0];
      const entry = notices.entries.find((e) => (e.textIds ?? []).includes(largestId));
      rows.push({ name: `About: the largest licence text opened (${entry.name})`, target: 50, ...summary(await largestLicence(context, bundle.url, 5, entry.name)) });
      const reflow = await reflowAll([notices.appLicense, ...Object.values(notices.texts)]);
      rows.push({ name: 'reflowLicense over every notice text', target: Infinity, ...summary(reflow.times), extra: `${reflow.mb.toFixed(2)} MB` });
    }
    rows.push({ name: 'Settings to its first pane', target: 50, ...summary(await settingsFirstPane(context, bundle.url, 8)) });
    rows.push({ name: 'the Shortcuts pane with every command', target: 50, ...summary(await shortcutsPane(context, bundle.url, 8)) });
    rows.push({ name: 'a preference change repainting the bars', target: 5, ...summary(await presentationRepaint(context, bundle.url, 40)) });
    mainScript = mainScriptOf(bundleDir) ?? { kib: 0, file: 'none', files: [] };
    // A section that fails is reported and the others still print.
    const section = async (name, rowsOf) => {
      try {
        rows.push(...(await rowsOf()));
      } catch (e) {
        console.error(`ostrane: the ${name} measurements failed`, e);
        missed = true;
      }
    };
    await section('reader', () => readerRows(context, { buildInto, serve, repo }));
    await section('study', () => studyRows(context, study.url, summary));
    await section('finding', () => findingRows(context, { url: bundle.url, repo, summary, doubleScript: (o) => doubleScript(o) }));
  } finally {
    await context.close();
    await bundle.close();
    await harness.close();
    await study.close();
    await Promise.all([
      rm(userDataDir, { recursive: true, force: true }),
      rm(bundleDir, { recursive: true, force: true }),
      rm(harnessDir, { recursive: true, force: true }),
      rm(studyDir, { recursive: true, force: true }),
    ]);
  }
  console.log('page benchmarks (chromium, ms, measured inside the page)');
  console.log(`${'measurement'.padEnd(56)} ${'median'.padStart(8)} ${'worst'.padStart(8)} ${'target'.padStart(8)}`);
  for (const r of rows) {
    const ok = r.median <= r.target && (r.extra === undefined || r.extra.endsWith(': 0') || r.extra.endsWith(' MB'));
    if (!ok) missed = true;
    console.log(
      `${r.name.padEnd(56)} ${r.median.toFixed(2).padStart(8)} ${r.worst.toFixed(2).padStart(8)} ${(Number.isFinite(r.target) ? `≤ ${r.target}` : '—').padStart(8)}${ok ? '' : '  MISSED'}${r.extra === undefined ? '' : `  (${r.extra})`}${r.note === undefined ? '' : `  (${r.note})`}`,
    );
  }
  if (mainScript !== null) {
    const over = mainScript.kib > MAIN_SCRIPT_KIB;
    if (over) missed = true;
    const parts = mainScript.files.length > 1 ? ` and ${mainScript.files.length - 1} chunks it imports` : '';
    console.log(`${'main script (KiB)'.padEnd(56)} ${mainScript.kib.toFixed(1).padStart(8)} ${''.padStart(8)} ${`≤ ${MAIN_SCRIPT_KIB}`.padStart(8)}${over ? '  MISSED' : ''}  (${mainScript.file}${parts})`);
  }
  if (missed) console.log('some targets were missed (the median is compared)');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
