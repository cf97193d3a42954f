// The reader's page benchmarks: the reader's test-only entry with its small engine, measured
// inside the page. With the built content present it also renders every chapter once.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function open(context, url, options) {
  const page = await context.newPage();
  await page.addInitScript({ content: `window.__READER_OPTIONS__ = ${JSON.stringify(options)};` });
  await page.goto(`${url}/index.html`);
  return page;
}

async function firstPaint(context, url, runs) {
  const out = [];
  for (let i = 0; i < runs; i++) {
    // The rest of the band answers later, so the first paint is Psalm 119's alone.
    const later = Object.fromEntries([118, 120, 121, 122, 123].map((c) => [`19:${c}`, 1500]));
    const page = await open(context, url, { opening: { verseId: 19119001, offset: 0 }, delays: later });
    await page.waitForFunction(() => performance.getEntriesByName('ostrane:first-chapter').length > 0 && document.querySelector('.qw-chapter[data-chapter="19119"]'));
    out.push(
      await page.evaluate(() => {
        const painted = performance.getEntriesByName('ostrane:first-chapter')[0].startTime;
        return painted - window.__reader.engine.answeredAt['19:119'];
      }),
    );
    await page.close();
  }
  return out;
}

async function inPage(context, url, options, ready, measure, runs) {
  const page = await open(context, url, options);
  await page.waitForFunction(ready);
  await page.waitForTimeout(300);
  const out = [];
  let extra;
  for (let i = 0; i < runs; i++) {
    const r = await page.evaluate(measure);
    if (Array.isArray(r)) {
      out.push(r[0]);
      extra = r[1];
    } else out.push(r);
  }
  await page.close();
  return { times: out, extra };
}

async function extension(context, url, runs) {
  const out = [];
  let longTasks = 0;
  let drift = 0;
  for (let i = 0; i < runs; i++) {
    const page = await open(context, url, { opening: { verseId: 19003001, offset: 0 } });
    page.on('crash', () => console.error('the page crashed'));
    page.on('pageerror', (e) => console.error(String(e)));
    await page.waitForSelector('.qw-chapter[data-chapter="19002"]', { state: 'attached' });
    await page.waitForTimeout(200);
    const r = await page.evaluate(async () => {
      const tasks = [];
      const po = new PerformanceObserver((l) => tasks.push(...l.getEntries()));
      po.observe({ type: 'longtask', buffered: false });
      const box = document.querySelector('.qw-scroll');
      const run = document.querySelector('#v-19002001');
      const before = run.getBoundingClientRect().top;
      box.scrollTop = Math.floor(box.clientHeight / 2);
      const asked = before - run.getBoundingClientRect().top;
      const until = performance.now() + 5000;
      while (!document.querySelector('.qw-chapter[data-chapter="19001"]')) {
        if (performance.now() > until) throw new Error(`no extension (band ${[...document.querySelectorAll('.qw-slot')].map((s) => s.getAttribute('data-seq'))}, offset ${box.scrollTop})`);
        await new Promise((res) => setTimeout(res, 1));
      }
      const committed = performance.now();
      await new Promise((res) => requestAnimationFrame(() => res()));
      po.disconnect();
      // After the correction the run sits where the reader's scroll put it.
      const moved = Math.abs(run.getBoundingClientRect().top - (before - asked));
      return { ms: committed - window.__reader.engine.answeredAt['19:1'], tasks: tasks.length, moved };
    });
    out.push(r.ms);
    longTasks += r.tasks;
    drift = Math.max(drift, r.moved);
    await page.close();
  }
  return { times: out, longTasks, drift };
}

/** Every chapter of the built content, read through the bridge harness. */
async function allChapters(bridge, content) {
  const data = mkdtempSync(join(tmpdir(), 'ostrane-bench-chapters-'));
  const child = spawn(bridge, ['--data-dir', data, '--content', content], { stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => {
    const msg = JSON.parse(line);
    if (!('event' in msg)) waiting.shift()(msg);
  });
  const run = (cmd, args) =>
    new Promise((resolve, reject) => {
      waiting.push((m) => ('ok' in m ? resolve(m.ok) : reject(new Error(m.err))));
      child.stdin.write(`${JSON.stringify(args === undefined ? { cmd } : { cmd, args })}\n`);
    });
  const books = await run('getBooks');
  const out = [];
  for (const b of books) for (let c = 1; c <= b.chapters; c++) out.push([`${b.refName} ${c}`, await run('getChapter', { book: b.id, chapter: c })]);
  child.stdin.end();
  await new Promise((r) => child.on('close', r));
  rmSync(data, { recursive: true, force: true });
  return out;
}

export async function readerRows(context, { buildInto, serve, repo }) {
  const root = join(repo, 'tests/browser/reader-harness');
  const dir = await buildInto(root, join(root, 'index.html'));
  const site = await serve(dir);
  const rows = [];
  try {
    rows.push({ name: 'Psalm 119: chapter answer to first paint', target: 50, ...summarise(await firstPaint(context, site.url, 7)) });
    const repaint = await inPage(
      context,
      site.url,
      { opening: { verseId: 19115001, offset: 0 } },
      () => document.querySelectorAll('.qw-slot .qw-chapter').length >= 5,
      () => [window.__readerBench.repaint(), window.__readerBench.runs()],
      15,
    );
    rows.push({ name: 're-paint of highlights and notes (a third partial)', target: 16, ...summarise(repaint.times), note: `runs: ${repaint.extra}` });
    const wj = await inPage(
      context,
      site.url,
      { opening: { verseId: 43014001, offset: 0 } },
      () => document.querySelectorAll('.qw-slot .qw-chapter').length >= 4,
      () => window.__readerBench.wordsOfChrist(['43:14', '43:15', '43:16', '43:17']),
      15,
    );
    rows.push({ name: 'words of Christ over John 14–17', target: 8, ...summarise(wj.times) });
    const ext = await extension(context, site.url, 5);
    rows.push({ name: 'one band extension, correction included', target: 16, ...summarise(ext.times), note: `text moved ${ext.drift.toFixed(2)} px`, extra: `long tasks: ${ext.longTasks}` });
    const sel = await inPage(
      context,
      site.url,
      { opening: { verseId: 43014001, offset: 0 } },
      () => document.querySelectorAll('.qw-slot .qw-chapter').length >= 4,
      () => window.__readerBench.selection(43014001, 43016033),
      25,
    );
    rows.push({ name: 'a three-chapter selection into arguments', target: 2, ...summarise(sel.times) });
    const print = await inPage(
      context,
      site.url,
      { opening: { verseId: 19119001, offset: 0 } },
      () => document.querySelector('.qw-chapter[data-chapter="19119"]') !== null,
      () => window.__readerBench.print(),
      10,
    );
    rows.push({ name: 'print copy of Psalm 119', target: 30, ...summarise(print.times), note: `printed: ${print.extra}` });

    const bridge = process.env.OSTRANE_BRIDGE_RUN ?? join(repo, 'build/debug/tools/bridge-run/ostrane-bridge-run');
    const content = process.env.OSTRANE_CONTENT ?? join(repo, 'build/debug/content/bsb.sqlite');
    if (existsSync(bridge) && existsSync(content)) {
      const chapters = await allChapters(bridge, content);
      const page = await open(context, site.url, { opening: null });
      await page.waitForFunction(() => window.__readerBench !== undefined);
      let slowest = { name: '', ms: 0 };
      const refused = [];
      const times = [];
      for (const [name, result] of chapters) {
        const r = await page.evaluate((res) => window.__readerBench.renderChapter(res), result);
        times.push(r.ms);
        if (r.error) refused.push(`${name}: ${r.error}`);
        if (r.ms > slowest.ms) slowest = { name, ms: r.ms };
      }
      await page.close();
      rows.push({
        name: `every chapter rendered once (${chapters.length})`,
        target: Infinity,
        ...summarise(times),
        note: `slowest ${slowest.name} ${slowest.ms.toFixed(1)} ms; refused: ${refused.length === 0 ? 0 : refused.join(' | ')}`,
      });
    } else {
      console.log('(the built content is not here: every chapter is not rendered)');
    }
  } finally {
    await site.close();
    rmSync(dir, { recursive: true, force: true });
  }
  return rows;
}

function summarise(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: median(sorted), worst: sorted[sorted.length - 1] };
}
