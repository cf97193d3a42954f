// Page benchmarks of the search sheet and the full search, over real answers recorded from
// tools/bridge-run on the built content and replayed at once by the page-side double. Each figure
// runs from the engine's answer reaching the page to the commit that shows it, layout done.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const MANY = 'lord';

/** Asks the engine each command in turn; answers the values, in order. */
async function record(repo, commands) {
  const binary = process.env.OSTRANE_BRIDGE_RUN ?? join(repo, 'build/debug/tools/bridge-run/ostrane-bridge-run');
  const content = process.env.OSTRANE_CONTENT ?? join(repo, 'build/debug/content/bsb.sqlite');
  if (!existsSync(binary) || !existsSync(content)) return null;
  const dataDir = await mkdtemp(join(tmpdir(), 'ostrane-bench-engine-'));
  const child = spawn(binary, ['--data-dir', dataDir, '--content', content], { stdio: ['pipe', 'pipe', 'ignore'] });
  const replies = [];
  const done = new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).on('line', (line) => {
      const m = JSON.parse(line);
      if ('event' in m) return;
      if (!('ok' in m)) return reject(new Error(`the engine refused a recorded command: ${JSON.stringify(m.err)}`));
      replies.push(m.ok);
      if (replies.length === commands.length) resolve(replies);
    });
    child.once('exit', () => reject(new Error('bridge-run ended while recording')));
  });
  for (const [cmd, args] of commands) child.stdin.write(`${JSON.stringify({ cmd, args })}\n`);
  try {
    return await done;
  } finally {
    child.stdin.end();
    await rm(dataDir, { recursive: true, force: true });
  }
}

// Installs responders that answer at once from the recording and note when each answer left.
function installReplay(page, answers) {
  return page.evaluate((a) => {
    const d = window.__OSTRANE_DOUBLE__;
    window.__answerAt = 0;
    const now = (v) => {
      window.__answerAt = performance.now();
      return v;
    };
    d.responders.quickSearch = () => now(a.quick);
    d.responders.searchTopics = () => now(a.topics);
    d.responders.listRecentPassages = () => [];
    d.responders.formatReference = (args) => `Verse ${args.range?.startVerseId ?? ''}`;
    d.responders.searchVerses = (args) => now(a.pages[`${args.q}:${args.offset}`] ?? { hits: [], total: 0, byBook: [] });
  }, answers);
}

// Watches the given container: the time of its last commit, its layout done.
function watchCommits(page, selector) {
  return page.evaluate((sel) => {
    window.__commitAt = 0;
    let seen = -1;
    window.__watch?.disconnect();
    // The first commit after the latest answer: later ones (references arriving) are not its paint.
    window.__watch = new MutationObserver((records) => {
      if (window.__answerAt <= seen) return;
      if (!records.some((r) => r.target instanceof Node && (r.target.nodeType === 1 ? r.target : r.target.parentElement)?.closest?.(sel) != null)) return;
      void document.body.offsetHeight;
      seen = window.__answerAt;
      window.__commitAt = performance.now();
    });
    window.__watch.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
  }, selector);
}

const settle = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 120)));
const answerToCommit = (page) => page.evaluate(() => window.__commitAt - window.__answerAt);

async function openMain(context, url, doubleScript) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.addInitScript({ content: doubleScript({ store: { 'app.firstRunStrip': 'dismissed' }, responders: { getBooks: [], getPosition: null } }) });
  await page.goto(`${url}/index.html`);
  await page.waitForSelector('.qw-chrome-appbar');
  return page;
}

async function typeInto(page, selector, text) {
  await page.evaluate(
    ([sel, value]) => {
      const input = document.querySelector(sel);
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    },
    [selector, text],
  );
}

async function quickKeystrokes(page, runs) {
  const out = [];
  await page.keyboard.press('Control+f');
  await page.waitForSelector('.qw-chrome-search-field');
  await watchCommits(page, '#qw-chrome-search-list');
  for (let i = 0; i < runs; i++) {
    for (const w of ['l', 'lo', 'lov', 'love']) {
      await typeInto(page, '.qw-chrome-search-field', w);
      await page.waitForSelector('[role="listbox"][data-study-state="results"] .qw-chrome-search-n');
      await settle(page);
      out.push(await answerToCommit(page));
    }
    await typeInto(page, '.qw-chrome-search-field', '');
    await settle(page);
  }
  await page.keyboard.press('Escape');
  return out;
}

async function fullScreen(page, runs, pagesOfMany) {
  const first = [];
  for (let i = 0; i < runs; i++) {
    await page.keyboard.press('Control+f');
    await page.waitForSelector('.qw-chrome-search-field');
    await typeInto(page, '.qw-chrome-search-field', 'love');
    await page.waitForSelector('text=/^See all \\d+ matches$/');
    await watchCommits(page, '.qw-chrome-search-screen');
    await page.click('text=/^See all \\d+ matches$/');
    await page.waitForSelector('.qw-chrome-search-screen[data-search-state="results"]');
    await settle(page);
    first.push(await answerToCommit(page));
    if (i + 1 < runs) {
      await page.click('.qw-chrome-back');
      await page.waitForSelector('.qw-chrome-search-screen', { state: 'detached' });
    }
  }
  // Many hits: each Show more on a long list.
  await typeInto(page, '.qw-chrome-search-screen .qw-chrome-search-field', MANY);
  await page.waitForSelector('.qw-chrome-search-more-btn');
  await watchCommits(page, '.qw-chrome-search-screen');
  const more = [];
  for (let p = 1; p < pagesOfMany; p++) {
    const before = await page.$$eval('.qw-chrome-search-screen .qw-chrome-verse-hit', (l) => l.length);
    await page.click('.qw-chrome-search-more-btn');
    await page.waitForFunction((n) => document.querySelectorAll('.qw-chrome-search-screen .qw-chrome-verse-hit').length > n, before);
    await settle(page);
    more.push(await answerToCommit(page));
  }
  return { first, more };
}

// --- The topical index ----------------------------------------------------------------------

async function transpiled(repo, files) {
  const ts = (await import('typescript')).default;
  const { readFile, writeFile } = await import('node:fs/promises');
  const { pathToFileURL } = await import('node:url');
  const dir = await mkdtemp(join(tmpdir(), 'ostrane-bench-topics-'));
  const mods = {};
  for (const f of files) {
    const js = ts.transpileModule(await readFile(join(repo, f), 'utf8'), { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } }).outputText;
    const out = join(dir, f.replace(/\//g, '_').replace(/\.ts$/, '.mjs'));
    await writeFile(out, js);
    mods[f] = await import(pathToFileURL(out).href);
  }
  await rm(dir, { recursive: true, force: true });
  return mods;
}

async function openTopicsWindow(context, url, doubleScript, answers) {
  const page = await context.newPage();
  await page.setViewportSize({ width: 700, height: 900 });
  await page.addInitScript({ content: doubleScript({ label: 'topics' }) });
  // Installed before the page's scripts, so the panel's first reads are answered from the recording.
  await page.addInitScript((a) => {
    const d = window.__OSTRANE_DOUBLE__;
    window.__answerAt = 0;
    window.__passages = 0;
    const now = (v) => {
      window.__answerAt = performance.now();
      return v;
    };
    d.responders.searchTopics = () => now(a.search);
    d.responders.listTopicLetters = () => now(a.letters);
    d.responders.listTopicRoots = (args) => now(a.roots[args.letter] ?? []);
    d.responders.getTopic = () => now(a.topic);
    d.responders.listTopicSections = () => now(a.sections);
    d.responders.getPassage = (args) => {
      window.__passages++;
      return a.passages[`${args.range.startVerseId}-${args.range.endVerseId}`] ?? a.fallback;
    };
  }, answers);
  await page.goto(`${url}/index.html?view=topics`);
  await page.waitForSelector('.qw-topicsw .qw-chrome-topic-index');
  return page;
}

async function topicsRows(context, { url, repo, summary, doubleScript }) {
  const base = [['listTopicLetters', {}]];
  const lettersOnly = await record(repo, base);
  if (lettersOnly === null) return [];
  const [letters] = lettersOnly;
  const rootsAll = await record(repo, letters.map((l) => ['listTopicRoots', { letter: l.letter }]));
  const roots = Object.fromEntries(letters.map((l, i) => [l.letter, rootsAll[i]]));
  const all = rootsAll.flat();
  const sectionsAll = await record(repo, all.map((r) => ['listTopicSections', { topicId: r.topicId }]));
  const targets = (secs) => secs.flatMap((s) => s.entries.flatMap((e) => e.targets));
  let largest = 0;
  sectionsAll.forEach((secs, i) => {
    if (targets(secs).length > targets(sectionsAll[largest]).length) largest = i;
  });
  const largestRoot = all[largest];
  const pageTargets = targets(sectionsAll[largest]);
  const [topic, search, ...passageList] = await record(repo, [
    ['getTopic', { topicId: largestRoot.topicId }],
    ['searchTopics', { q: 'love', limit: 60 }],
    ...pageTargets.slice(0, 400).map((t) => ['getPassage', { range: { startVerseId: t.startVerseId, endVerseId: t.endVerseId } }]),
  ]);
  const passages = {};
  pageTargets.slice(0, 400).forEach((t, i) => (passages[`${t.startVerseId}-${t.endVerseId}`] = passageList[i]));
  const bigLetter = letters.reduce((a, b) => (b.count > a.count ? b : a));
  const answers = { letters, roots, topic, sections: sectionsAll[largest], search, passages, fallback: passageList[0] };

  // Ranking and marking over every root path, in node.
  const mods = await transpiled(repo, ['src/finding/topic-index.ts', 'src/finding/marks.ts']);
  const { rankTopicHits } = mods['src/finding/topic-index.ts'];
  const { wordPieces } = mods['src/finding/marks.ts'];
  const rankTimes = [];
  for (let i = 0; i < 10; i++) {
    const t0 = performance.now();
    for (const h of rankTopicHits(all, 'love')) wordPieces(h.path, 'love');
    rankTimes.push(performance.now() - t0);
  }

  const page = await openTopicsWindow(context, url, doubleScript, answers);
  await page.waitForSelector('[role="radiogroup"][aria-label="Topics A to Z"]');
  // Keystrokes of a search answered with 60 topics.
  await watchCommits(page, '.qw-chrome-topic-index');
  const keys = [];
  for (let i = 0; i < 5; i++) {
    for (const w of ['l', 'lo', 'lov', 'love']) {
      await typeInto(page, '.qw-topicsw-search', w);
      await page.waitForSelector('.qw-topicsw-list-title[role="status"]');
      await settle(page);
      keys.push(await answerToCommit(page));
    }
    await typeInto(page, '.qw-topicsw-search', '');
    await settle(page);
  }
  // The largest letter's roots, chosen from another letter.
  const rootsTimes = [];
  const other = letters.find((l) => l.letter !== bigLetter.letter).letter;
  for (let i = 0; i < 5; i++) {
    await page.click(`[role="radio"]:text-is("${other}")`);
    await settle(page);
    await watchCommits(page, '.qw-chrome-topic-index');
    await page.click(`[role="radio"]:text-is("${bigLetter.letter}")`);
    await page.waitForFunction((n) => document.querySelectorAll('.qw-topicsw-list li').length === n, roots[bigLetter.letter].length);
    await settle(page);
    rootsTimes.push(await answerToCommit(page));
  }
  // The largest topic page, then Read all on.
  const readAll = [];
  let read = 0;
  const home = letters.find((l) => roots[l.letter].some((r) => r.topicId === largestRoot.topicId)).letter;
  await page.click(`[role="radio"]:text-is("${home}")`);
  for (let i = 0; i < 3; i++) {
    await page.click(`.qw-topicsw-list li button:text-is("${largestRoot.path}")`);
    await page.waitForSelector('.qw-topicsw-readall');
    await settle(page);
    const before = await page.evaluate(() => window.__passages);
    read = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const t0 = performance.now();
          document.querySelector('.qw-topicsw-readall').click();
          void document.body.offsetHeight;
          requestAnimationFrame(() => resolve(performance.now() - t0));
        }),
    );
    readAll.push(read);
    await settle(page);
    read = (await page.evaluate(() => window.__passages)) - before;
    await page.click('.qw-topicsw-trail button:text-is("← All topics")');
    await page.waitForSelector('[role="radiogroup"][aria-label="Topics A to Z"]');
  }
  await page.close();
  return [
    { name: 'topics search answered with 60, per keystroke', target: 16, ...summary(keys) },
    { name: `rankTopicHits and markWords over ${all.length} topic paths`, target: 16, ...summary(rankTimes) },
    { name: `the largest letter's roots (${bigLetter.letter}, ${roots[bigLetter.letter].length})`, target: 50, ...summary(rootsTimes) },
    { name: `the largest topic page with Read all (${largestRoot.path})`, target: 100, ...summary(readAll), note: `${pageTargets.length} targets on the page, ${read} passages read` },
  ];
}

export async function findingRows(context, { url, repo, summary, doubleScript }) {
  const pagesOfMany = 21;
  const commands = [
    ['quickSearch', { q: 'love' }],
    ['searchTopics', { q: 'love', limit: 200 }],
    ['searchVerses', { q: 'love', sort: 'canonical', offset: 0, limit: 50, book: null, wholeWords: false }],
    ...Array.from({ length: pagesOfMany }, (_, p) => ['searchVerses', { q: MANY, sort: 'canonical', offset: p * 50, limit: 50, book: null, wholeWords: false }]),
  ];
  const replies = await record(repo, commands);
  if (replies === null) {
    console.log('finding benchmarks skipped: tools/bridge-run or the content database is not built');
    return [];
  }
  const [quick, topics, love, ...many] = replies;
  const pages = { 'love:0': love };
  many.forEach((p, i) => (pages[`${MANY}:${i * 50}`] = p));
  const page = await openMain(context, url, doubleScript);
  await installReplay(page, { quick, topics, pages });
  const keys = await quickKeystrokes(page, 5);
  const { first, more } = await fullScreen(page, 5, pagesOfMany);
  await page.close();
  const topicRows = await topicsRows(context, { url, repo, summary, doubleScript });
  const counts = `${quick.verses.length} verses, ${quick.topics.length} topics, ${quick.notes.length} notes, wide ${topics.length} topics`;
  return [
    { name: 'quick search "love", per keystroke', target: 16, ...summary(keys), note: counts },
    { name: 'full search "love", first page', target: 100, ...summary(first) },
    { name: `Show more on "${MANY}" (${many[0].total} hits) to 1,000 rows`, target: 50, ...summary(more), note: `first ${more[0].toFixed(2)}, twentieth ${more[19].toFixed(2)}` },
    ...topicRows,
  ];
}
