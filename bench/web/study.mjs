// Page benchmarks of the study tools over the study harness (the whole application on a small
// in-page engine): the Library's tabs at size, the verse sheet, and the selection card's placement.

const G = 1_000_000;
const verseAt = (i) => (1 + (i % 60)) * G + (1 + (Math.floor(i / 60) % 20)) * 1000 + 1 + Math.floor(i / 1200);

function seedBookmarks(n, groups) {
  const bookmarks = Array.from({ length: n }, (_, i) => ({ id: `b${i}`, verseId: verseAt(i), label: i % 3 === 0 ? `label ${i}` : '', reference: `Ref ${i}`, preview: `preview words ${i}`, updatedAt: i, deleted: false }));
  bookmarks.sort((a, b) => a.verseId - b.verseId);
  const per = Math.floor(n / 2 / groups);
  const list = Array.from({ length: groups }, (_, g) => ({ id: `g${g}`, name: `Group ${String(g).padStart(2, '0')}`, bookmarkIds: bookmarks.slice(g * per, g * per + per).map((b) => b.id), updatedAt: 1, deleted: false }));
  return { bookmarks, groups: list };
}
const KEYS = ['amber', 'sage', 'sky', 'rose'];
const seedHighlights = (n) => Array.from({ length: n }, (_, i) => ({ id: `h${i}`, anchor: { verseId: verseAt(i), quote: `quoted words ${i}`, contentSha256: '', span: null }, color: KEYS[i % 4], updatedAt: i, deleted: false, stale: false })).sort((a, b) => a.anchor.verseId - b.anchor.verseId);
const seedNotes = (n) =>
  Array.from({ length: n }, (_, i) => ({ id: `n${i}`, anchor: { scope: 'verse', anchor: { verseId: verseAt(i), quote: '', contentSha256: '', span: null } }, body: { kind: 'text', text: `note text ${i}\nsecond line` }, updatedAt: i, deleted: false, stale: false }));

async function open(context, url, options) {
  const page = await context.newPage();
  await page.addInitScript({ content: `window.__STUDY_OPTIONS__ = ${JSON.stringify(options)};` });
  await page.goto(`${url}/index.html`);
  await page.waitForSelector('.qw-chapter');
  await page.waitForTimeout(300);
  return page;
}

/**
 * From the last answer of the named commands (any command when none are named) to the commit that
 * shows at least that many rows, with its style and layout done: the page is then ready to paint.
 * The wait for the display's next frame is left out.
 */
function paintedAfterAnswer(page, selector, count, commands = []) {
  return page.evaluate(
    ([sel, n, names]) =>
      new Promise((resolve) => {
        const answered = () => (names.length === 0 ? window.__lastAnswerAt : Math.max(...names.map((c) => window.__answerAt[c] ?? 0)));
        const done = () => {
          void document.body.offsetHeight;
          resolve(performance.now() - answered());
        };
        if (document.querySelectorAll(sel).length >= n) return done();
        const seen = new MutationObserver(() => {
          if (document.querySelectorAll(sel).length < n) return;
          seen.disconnect();
          done();
        });
        seen.observe(document.body, { childList: true, subtree: true });
      }),
    [selector, count, commands],
  );
}

/** Script, style and layout of one typed character in a field, measured around its input event. */
function keystrokes(page, field, words) {
  return page.evaluate(
    ([sel, list]) => {
      const input = document.querySelector(sel);
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      const out = [];
      for (const word of list) {
        for (let j = 1; j <= word.length; j++) {
          setValue.call(input, word.slice(0, j));
          const t0 = performance.now();
          input.dispatchEvent(new Event('input', { bubbles: true }));
          void document.body.offsetHeight;
          out.push(performance.now() - t0);
        }
        setValue.call(input, '');
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
      return out;
    },
    [field, words],
  );
}

async function bookmarksTab(context, url, runs) {
  const seed = seedBookmarks(2000, 40);
  const first = [];
  const all = [];
  const moves = [];
  let filter = [];
  const lists = ['listBookmarks', 'listBookmarkGroups'];
  for (let i = 0; i < runs; i++) {
    const page = await open(context, url, seed);
    await page.keyboard.press('Control+Shift+D');
    first.push(await paintedAfterAnswer(page, '[data-library-row]', 1, lists));
    all.push(await paintedAfterAnswer(page, '[data-library-row]', 2000, lists));
    if (i === 0) filter = await keystrokes(page, 'input[aria-label="Filter bookmarks"]', ['label 1', 'ref 19', 'preview']);
    const before = await page.evaluate(() => document.querySelector('[data-library-row]').getAttribute('data-library-row'));
    await page.click('[aria-label="Move Ref 0 down"], [data-library-row] [aria-label$=" down"]');
    await page.waitForFunction((id) => document.querySelector('[data-library-row]').getAttribute('data-library-row') !== id, before);
    moves.push(await paintedAfterAnswer(page, '[data-library-row]', 1, lists));
    await page.close();
  }
  return { first, all, filter, moves };
}

async function highlightsTab(context, url, runs) {
  const highlights = seedHighlights(5000);
  const first = [];
  const all = [];
  const regroup = [];
  let filter = [];
  for (let i = 0; i < runs; i++) {
    const page = await open(context, url, { highlights });
    await page.keyboard.press('Control+Shift+H');
    first.push(await paintedAfterAnswer(page, '[data-library-row]', 1, ['listAllHighlights']));
    all.push(await paintedAfterAnswer(page, '[data-library-row]', 5000, ['listAllHighlights']));
    regroup.push(
      await page.evaluate(() => {
        const book = Array.from(document.querySelectorAll('[role="radio"]')).find((b) => b.textContent === 'Book');
        const t0 = performance.now();
        book.click();
        void document.body.offsetHeight;
        return performance.now() - t0;
      }),
    );
    if (i === 0) filter = await keystrokes(page, 'input[aria-label="Filter highlights"]', ['sky', 'quoted 12', 'genesis']);
    await page.close();
  }
  return { first, all, regroup, filter };
}

async function notesTab(context, url, runs) {
  const notes = seedNotes(2000);
  const first = [];
  const all = [];
  let reads = 0;
  for (let i = 0; i < runs; i++) {
    const page = await open(context, url, { notes });
    const before = await page.evaluate(() => window.__OSTRANE_DOUBLE__.calls.filter((c) => c.name === 'getPassage').length);
    await page.keyboard.press('Control+3');
    first.push(await paintedAfterAnswer(page, '[data-library-row]', 1, ['listAllNotes']));
    all.push(await paintedAfterAnswer(page, '[data-library-row]', 2000, ['listAllNotes']));
    await page.waitForTimeout(300);
    reads = (await page.evaluate(() => window.__OSTRANE_DOUBLE__.calls.filter((c) => c.name === 'getPassage').length)) - before;
    await page.close();
  }
  return { first, all, reads };
}

async function verseSheet(context, url, runs) {
  const page = await open(context, url, {});
  const out = [];
  for (let i = 0; i < runs; i++) {
    await page.click('.qw-v[data-v="1001002"]:not(:empty)');
    await page.waitForSelector('[role="toolbar"]');
    // The time of the sheet's last commit, its layout done.
    await page.evaluate(() => {
      window.__sheetCommitAt = 0;
      window.__sheetWatch = new MutationObserver((records) => {
        if (!records.some((r) => r.target instanceof Node && r.target.parentElement?.closest?.('.qw-chrome-verse-sheet, .zvo-scrim') != null)) return;
        void document.body.offsetHeight;
        window.__sheetCommitAt = performance.now();
      });
      window.__sheetWatch.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
    });
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-verse-section="topics"] .qw-chrome-sheet-status:text("No topics cite this verse.")');
    await page.waitForTimeout(400);
    out.push(
      await page.evaluate(() => {
        window.__sheetWatch.disconnect();
        return window.__sheetCommitAt - window.__lastAnswerAt;
      }),
    );
    await page.keyboard.press('Escape');
    await page.waitForSelector('.qw-chrome-verse-sheet', { state: 'detached' });
    await page.keyboard.press('Escape');
  }
  await page.close();
  return out;
}

/** Script time of the animation-frame callbacks while the reader scrolls under an open card. */
async function toolbarPlacement(context, url) {
  const page = await open(context, url, {});
  await page.click('.qw-v[data-v="1001002"]:not(:empty)');
  await page.waitForSelector('[role="toolbar"][style]');
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const scroller = document.querySelector('.qw-surface .qw-scroll');
        const card = document.querySelector('[role="toolbar"]');
        const times = [];
        const raf = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (cb) =>
          raf((t) => {
            const t0 = performance.now();
            cb(t);
            times.push(performance.now() - t0);
          });
        let n = 0;
        let moved = 0;
        if (scroller === null || card === null) return resolve({ times: [0], moved: -1 });
        const step = () => {
          const top = card.style.getPropertyValue('--qw-chrome-toolbar-top');
          scroller.scrollTop += 2;
          raf(() => {
            if (card.style.getPropertyValue('--qw-chrome-toolbar-top') !== top) moved += 1;
            if (++n < 60) step();
            else {
              window.requestAnimationFrame = raf;
              resolve({ times, moved });
            }
          });
        };
        step();
      }),
  );
}

export async function studyRows(context, url, summary) {
  const rows = [];
  const b = await bookmarksTab(context, url, 5);
  rows.push({ name: 'Bookmarks tab, 2,000 in 40 groups: first render', target: 100, ...summary(b.first), note: `every row drawn after ${summary(b.all).median.toFixed(0)} ms` });
  rows.push({ name: 'Bookmarks tab: filter keystroke', target: 16, ...summary(b.filter) });
  rows.push({ name: 'Bookmarks tab: re-read after a move', target: 50, ...summary(b.moves) });
  const h = await highlightsTab(context, url, 5);
  rows.push({ name: 'Highlights tab, 5,000: first render', target: 150, ...summary(h.first), note: `every row drawn after ${summary(h.all).median.toFixed(0)} ms` });
  rows.push({ name: 'Highlights tab: regroup', target: 50, ...summary(h.regroup) });
  rows.push({ name: 'Highlights tab: filter keystroke', target: 16, ...summary(h.filter) });
  const n = await notesTab(context, url, 5);
  rows.push({ name: 'Notes tab, 2,000: first render', target: 100, ...summary(n.first), note: `every row drawn after ${summary(n.all).median.toFixed(0)} ms; verse reads: ${n.reads}` });
  rows.push({ name: 'verse sheet: last answer to painted frame', target: 16, ...summary(await verseSheet(context, url, 10)) });
  const t = await toolbarPlacement(context, url);
  rows.push({ name: 'selection card placement: script per scroll frame', target: 1, ...summary(t.times), note: `frames that moved the card: ${t.moved}` });
  return rows;
}

export const STUDY_HARNESS = 'tests/browser/study-harness';

// Run alone: node bench/web/study.mjs
if (import.meta.url === `file://${process.argv[1]}`) {
  const { mkdtemp, readFile, rm } = await import('node:fs/promises');
  const { createServer } = await import('node:http');
  const { tmpdir } = await import('node:os');
  const { extname, join, normalize, resolve } = await import('node:path');
  const { fileURLToPath } = await import('node:url');
  const { chromium } = await import('playwright-core');
  const { build } = await import('vite');
  const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
  const root = join(repo, STUDY_HARNESS);
  const outDir = await mkdtemp(join(tmpdir(), 'ostrane-bench-study-'));
  await build({ configFile: join(repo, 'vite.config.ts'), mode: 'production', logLevel: 'error', root, build: { outDir, emptyOutDir: true, sourcemap: false, rollupOptions: { input: join(root, 'index.html') } } });
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.ttf': 'font/ttf' };
  const server = createServer((req, res) => {
    const rel = normalize(decodeURIComponent((req.url ?? '/').split('?')[0]).slice(1) || 'index.html');
    if (rel.startsWith('..')) return void res.writeHead(403).end();
    readFile(join(outDir, rel)).then(
      (body) => res.writeHead(200, { 'Content-Type': types[extname(rel)] ?? 'application/octet-stream' }).end(body),
      () => res.writeHead(404).end(),
    );
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const userDataDir = await mkdtemp(join(tmpdir(), 'ostrane-bench-chromium-'));
  const asRoot = process.getuid?.() === 0;
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: process.env.OSTRANE_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: !asRoot,
    args: ['--headless', '--disable-gpu', '--no-first-run', ...(asRoot ? ['--no-sandbox'] : [])],
  });
  const summary = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return { median: sorted[Math.floor(sorted.length / 2)], worst: sorted[sorted.length - 1] };
  };
  try {
    for (const r of await studyRows(context, `http://127.0.0.1:${server.address().port}`, summary)) {
      const ok = r.median <= r.target;
      console.log(`${r.name.padEnd(56)} ${r.median.toFixed(2).padStart(8)} ${r.worst.toFixed(2).padStart(8)} ${`≤ ${r.target}`.padStart(8)}${ok ? '' : '  MISSED'}${r.note === undefined ? '' : `  (${r.note})`}`);
    }
  } finally {
    await context.close();
    server.close();
    await rm(userDataDir, { recursive: true, force: true });
    await rm(outDir, { recursive: true, force: true });
  }
}
