#!/usr/bin/env node
// Writes src/help/front-matter-data.ts: "About the Berean Standard Bible" from the edition's own
// preface, with its quotations read from the built content database, and our Preface.
//   node tools/front-matter/generate.mjs --db build/debug/content/bsb.sqlite [--check]
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PREFACE_PARAGRAPHS, PREFACE_QUOTE, PREFACE_SIGNOFF, PREFACE_TITLE } from './preface.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const OUTPUT = join(repo, 'src/help/front-matter-data.ts');

const ENTITIES = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

function decode(text) {
  return text.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, name) => {
    if (name[0] === '#') return String.fromCodePoint(name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : Number(name.slice(1)));
    const v = ENTITIES[name];
    if (v === undefined) throw new Error(`the preface uses an entity this generator does not know: ${whole}`);
    return v;
  });
}

/** Soft line breaks and runs of white space become single spaces. */
const joinLines = (s) => s.replace(/\s+/g, ' ');

/**
 * The source in order: quotations (`<ob-quote ref>`) and paragraphs (`<p>` up to the next
 * block), each paragraph a list of text and link pieces. Any other markup is refused.
 */
export function parsePreface(html) {
  const blocks = [];
  const re = /<ob-quote\s+ref="([^"]+)"\s*>\s*<\/ob-quote>|<p>/g;
  let m;
  const starts = [];
  while ((m = re.exec(html)) !== null) starts.push({ at: m.index, end: re.lastIndex, ref: m[1] ?? null });
  if (html.slice(0, starts[0]?.at ?? html.length).trim() !== '') throw new Error('the preface has text before its first block');
  starts.forEach((s, i) => {
    if (s.ref !== null) {
      blocks.push({ kind: 'quote', ref: decode(s.ref) });
      return;
    }
    const body = html.slice(s.end, starts[i + 1]?.at ?? html.length);
    const pieces = [];
    let rest = body;
    const link = /<a\s+href="([^"]+)"\s*>([\s\S]*?)<\/a>/;
    for (;;) {
      const l = link.exec(rest);
      const text = l === null ? rest : rest.slice(0, l.index);
      if (/[<>]/.test(text)) throw new Error(`the preface holds markup this generator does not read: ${text.trim().slice(0, 60)}`);
      if (text !== '') pieces.push({ text: decode(text) });
      if (l === null) break;
      pieces.push({ text: decode(l[2]), href: decode(l[1]) });
      rest = rest.slice(l.index + l[0].length);
    }
    blocks.push({ kind: 'p', pieces });
  });
  return blocks;
}

function sql(db, query) {
  const out = execFileSync('sqlite3', ['-readonly', '-json', db, query], { encoding: 'utf8' });
  return out.trim() === '' ? [] : JSON.parse(out);
}

/** "Psalm 119:105–114" or "Acts 17:11" to the first and last verse ids. */
export function verseRange(db, ref) {
  const m = /^(.+?) (\d+):(\d+)(?:[–-](\d+))?$/.exec(ref);
  if (m === null) throw new Error(`not a verse reference: ${ref}`);
  const name = m[1].replace(/'/g, "''");
  const book = sql(db, `SELECT id FROM books WHERE name = '${name}' OR ref_name = '${name}'`)[0];
  if (book === undefined) throw new Error(`no book is named ${m[1]}`);
  const base = book.id * 1_000_000 + Number(m[2]) * 1000;
  return [base + Number(m[3]), base + Number(m[4] ?? m[3])];
}

/** A passage's lines as the edition sets them: one per block, with its poetry level. */
export function quoteLines(db, ref) {
  const [first, last] = verseRange(db, ref);
  const rows = sql(
    db,
    `SELECT b.id AS block, b.poetry_level AS poet, s.text AS text FROM segments s JOIN blocks b ON b.id = s.block_id
     WHERE s.verse_id BETWEEN ${first} AND ${last} AND s.marker = 0 AND b.kind = 'p' ORDER BY b.chapter_id, b.ord, s.ord`,
  );
  const lines = [];
  for (const r of rows) {
    const line = lines.at(-1);
    if (line !== undefined && line.block === r.block) line.text += r.text;
    else lines.push({ block: r.block, poet: r.poet ?? null, text: r.text });
  }
  if (lines.length === 0) throw new Error(`the content database has no text for ${ref}`);
  return lines.map(({ poet, text }) => ({ poet, spans: [{ text: text.trim() }] }));
}

/** The public-domain statement of the translation's metadata. */
export function licenceStatement(metadataFile) {
  const meta = JSON.parse(readFileSync(metadataFile, 'utf8'));
  const s = meta.copyright?.shortStatements?.find((x) => x.lang === 'en') ?? meta.copyright?.shortStatements?.[0];
  if (typeof s?.statement !== 'string') throw new Error('the translation metadata has no licence statement');
  return s.statement;
}

export function aboutBsbPage(db, prefaceHtml, statement) {
  const blocks = [];
  let address = null;
  for (const b of parsePreface(prefaceHtml)) {
    if (b.kind === 'quote') {
      blocks.push({ kind: 'quote', lines: quoteLines(db, b.ref), ref: b.ref });
      continue;
    }
    for (const p of b.pieces) if (p.href !== undefined) address ??= p.href;
    const text = joinLines(b.pieces.map((p) => p.text).join('')).trim();
    if (text !== '') blocks.push({ kind: 'p', spans: [{ text }] });
  }
  blocks.push({ kind: 'h2', spans: [{ text: 'Its licence' }] }, { kind: 'p', spans: [{ text: statement }] });
  if (address === null) throw new Error('the preface links to no address');
  blocks.push({ kind: 'p', spans: [{ text: 'More about the translation: ' }, { text: address, url: true }] });
  return { title: 'About the Berean Standard Bible', blocks };
}

export function prefacePage(db) {
  return {
    title: PREFACE_TITLE,
    blocks: [
      { kind: 'quote', lines: quoteLines(db, PREFACE_QUOTE), ref: PREFACE_QUOTE },
      ...PREFACE_PARAGRAPHS.map((text) => ({ kind: 'p', spans: [{ text }] })),
      { kind: 'p', spans: [{ text: PREFACE_SIGNOFF }], signoff: true },
    ],
  };
}

export function moduleText(aboutBsb, preface) {
  const json = (v) => JSON.stringify(v, null, 2);
  return `// Generated by tools/front-matter/generate.mjs from the edition's preface and the content database; do not edit.
import type { FrontMatterPage } from './front-matter-types';

export const ABOUT_BSB: FrontMatterPage = ${json(aboutBsb)};

export const PREFACE: FrontMatterPage = ${json(preface)};

export const FRONT_MATTER = { aboutBsb: ABOUT_BSB, preface: PREFACE } as const;
`;
}

export function generate({ db, contentSrc }) {
  const html = readFileSync(join(contentSrc, 'bsb-front/bsb-preface.html'), 'utf8');
  const statement = licenceStatement(join(contentSrc, 'bsb-usfm/metadata.json'));
  return moduleText(aboutBsbPage(db, html, statement), prefacePage(db));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const at = (name) => {
    const i = args.indexOf(name);
    return i < 0 ? undefined : args[i + 1];
  };
  const db = at('--db') ?? join(repo, 'build/debug/content/bsb.sqlite');
  const contentSrc = at('--content-src') ?? resolve(repo, '../shared/content-src');
  const text = generate({ db, contentSrc });
  if (args.includes('--check')) {
    let current = '';
    try {
      current = readFileSync(OUTPUT, 'utf8');
    } catch {
      // missing counts as different
    }
    if (current !== text) {
      console.error('src/help/front-matter-data.ts is out of date: run node tools/front-matter/generate.mjs');
      process.exit(1);
    }
  } else {
    writeFileSync(OUTPUT, text);
  }
}
