// Captures the chapter fixtures from the built content through the bridge harness:
//   node tests/support/capture-chapters.mjs BRIDGE_RUN CONTENT_DB
// Writes tests/support/chapters.json: {books, chapters: {"book:chapter": ChapterResult},
// crossRefs: {blockId: HeadingRef[]}, names: {"book:chapter": string}, passages: {...}}.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const [bridge, content] = process.argv.slice(2);
if (!bridge || !content) {
  console.error('usage: node tests/support/capture-chapters.mjs BRIDGE_RUN CONTENT_DB');
  process.exit(2);
}

const WANTED = [
  [1, [1, 2, 3]],
  [19, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 23, 115, 116, 117, 118, 119, 120, 121, 122, 123]],
  [43, [3, 5, 14, 15, 16, 17]],
  [66, [22]],
];

const data = mkdtempSync(join(tmpdir(), 'ostrane-capture-'));
const child = spawn(bridge, ['--data-dir', data, '--content', content], { stdio: ['pipe', 'pipe', 'inherit'] });
const lines = createInterface({ input: child.stdout });
const waiting = [];
lines.on('line', (line) => {
  const msg = JSON.parse(line);
  if ('event' in msg) return;
  waiting.shift()(msg);
});
function run(cmd, args) {
  return new Promise((resolve, reject) => {
    waiting.push((m) => ('ok' in m ? resolve(m.ok) : reject(new Error(`${cmd}: ${m.err}`))));
    child.stdin.write(JSON.stringify(args === undefined ? { cmd } : { cmd, args }) + '\n');
  });
}

const out = { books: await run('getBooks'), chapters: {}, crossRefs: {}, names: {}, outlines: {} };
for (const [book, chapters] of WANTED) {
  out.outlines[book] = await run('getOutline', { book });
  for (const chapter of chapters) {
    const key = `${book}:${chapter}`;
    const result = await run('getChapter', { book, chapter });
    out.chapters[key] = result;
    out.names[key] = await run('formatChapter', { book, chapter, style: 'full' });
    if (result.status !== 'ok') continue;
    for (const block of result.value.blocks) {
      if (block.kind !== 'hdg') continue;
      const refs = await run('getCrossRefs', { blockId: block.id });
      if (refs.length > 0) out.crossRefs[block.id] = refs;
    }
  }
}
child.stdin.end();
await new Promise((r) => child.on('close', r));
rmSync(data, { recursive: true, force: true });
writeFileSync(new URL('./chapters.json', import.meta.url), JSON.stringify(out) + '\n');
console.log(`captured ${Object.keys(out.chapters).length} chapters`);
