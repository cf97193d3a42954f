// The Debian package's machine-readable copyright file, written from the licence notices the
// built bundle carries (what the About pane shows), the application's licence and the content
// database's own public-domain statements.
//   node copyright.mjs --dist DIR --license FILE --content DB --contact TEXT --source URL --out FILE
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const FORMAT = 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/';

/** The notices module of a built bundle: the one chunk exporting THIRD_PARTY_LICENSES. */
export async function bundledNotices(dist) {
  const dir = join(dist, 'assets');
  const chunks = readdirSync(dir).filter(
    (f) => f.endsWith('.js') && /export\s*\{[^}]*\bas THIRD_PARTY_LICENSES\b/.test(readFileSync(join(dir, f), 'utf8')),
  );
  if (chunks.length !== 1) throw new Error(`${dir}: expected one chunk with the licence notices, found ${chunks.length}`);
  return (await import(pathToFileURL(join(dir, chunks[0])).href)).THIRD_PARTY_LICENSES;
}

/** A field's value: the first line after the name, the rest indented, blank lines as " .". */
export function fieldValue(first, body = '') {
  const lines = body.replace(/\s+$/, '').split('\n');
  const rest = body.trim() === '' ? [] : lines.map((l) => (l.trim() === '' ? ' .' : ` ${l.replace(/\s+$/, '')}`));
  return [first, ...rest].join('\n');
}

const field = (name, first, body) => `${name}: ${fieldValue(first, body)}`;

/** The holders a licence text names on its copyright lines, without the word and the sign. */
export function copyrightHolders(text) {
  const out = [];
  for (const line of text.split('\n')) {
    const m = /\bcopyright\s+(?:\(c\)|©)\s*(.+)$/i.exec(line) ?? /\bcopyright\s+((?:\(c\)\s*)?\d{4}\b.*)$/i.exec(line);
    const holder = m?.[1]?.replace(/^\(c\)\s*/i, '').replace(/[\s,.]+$/, '').trim();
    if (holder && !out.includes(holder)) out.push(holder);
  }
  return out;
}

function holdersOf(what, texts) {
  const holders = [...new Set(texts.flatMap(copyrightHolders))];
  if (holders.length === 0) throw new Error(`${what}: no copyright line in its licence text`);
  return holders;
}

const spdxOf = (licence) => {
  const m = /^SPDX-License-Identifier:\s*(\S+)/m.exec(licence);
  if (m === null) throw new Error('the application licence has no SPDX-License-Identifier line');
  return m[1];
};

/**
 * The copyright file. `notices` is the bundle's notices module; its npm packages and fonts are
 * what the package ships inside the program (the native side's libraries are dependencies and
 * carry their own copyright files). Entries citing the same texts under the same licence share
 * one paragraph.
 */
export function debianCopyright({ notices, contact, source, publicDomain }) {
  const app = notices.appLicense;
  const paragraphs = [
    [`Format: ${FORMAT}`, 'Upstream-Name: Ostrane Bible App', `Upstream-Contact: ${contact}`, `Source: ${source}`].join('\n'),
    [
      'Files: *',
      field('Copyright', holdersOf('the application', [app]).join('\n '), ''),
      field('License', spdxOf(app), app),
    ].join('\n'),
  ];
  if (publicDomain.length === 0) throw new Error('the content database states no public-domain text');
  paragraphs.push(
    [
      'Files: content/bsb.sqlite',
      'Copyright: none',
      field('License', 'public-domain', publicDomain.join('\n\n')),
      field('Comment', 'The scripture text, its notes and the topical index, installed as', 'usr/lib/ostrane-bible-app/content/bsb.sqlite.'),
    ].join('\n'),
  );
  const groups = new Map();
  for (const e of notices.entries) {
    if (e.ecosystem !== 'npm' && e.ecosystem !== 'font') continue;
    const ids = e.textIds ?? [];
    if (ids.length === 0) throw new Error(`${e.name}: the notices carry no licence text for it`);
    const key = `${e.ecosystem}\t${e.spdx}\t${ids.join(',')}`;
    if (!groups.has(key)) groups.set(key, { ecosystem: e.ecosystem, spdx: e.spdx, ids, entries: [] });
    groups.get(key).entries.push(e);
  }
  for (const g of groups.values()) {
    const texts = g.ids.map((id) => {
      const t = notices.texts[id];
      if (t === undefined) throw new Error(`the notices cite a text ${id} they do not hold`);
      return t;
    });
    const names = g.entries.map((e) => `${e.name} ${e.version}`).join(', ');
    const files =
      g.ecosystem === 'npm' ? g.entries.map((e) => `node_modules/${e.name}/*`).join(' ') : 'dist/fonts/*';
    const comment =
      g.ecosystem === 'npm'
        ? `Packages of the npm registry compiled into the program: ${names}.`
        : `The typeface compiled into the program and served to its pages: ${names}.`;
    paragraphs.push(
      [
        `Files: ${files}`,
        field('Copyright', holdersOf(names, texts).join('\n '), ''),
        field('License', g.spdx, texts.map((t) => t.trimEnd()).join('\n\n')),
        `Comment: ${comment}`,
      ].join('\n'),
    );
  }
  return `${paragraphs.join('\n\n')}\n`;
}

/** The content database's statements about the text's status, in a fixed order. */
export function contentStatements(db) {
  const keys = ['attribution_scripture_text', 'attribution_this_edition', 'attribution_compilation'];
  return keys.flatMap((key) => {
    const value = execFileSync('sqlite3', ['-readonly', db, `SELECT value FROM content_meta WHERE key = '${key}'`], {
      encoding: 'utf8',
    }).trim();
    return value === '' ? [] : [value];
  });
}

function args(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad argument ${argv[i]}`);
    out[argv[i].slice(2)] = argv[i + 1];
  }
  for (const k of ['dist', 'license', 'content', 'contact', 'source', 'out']) if (!out[k]) throw new Error(`--${k} is missing`);
  return out;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
  try {
    const a = args(process.argv.slice(2));
    const notices = await bundledNotices(a.dist);
    if (notices.appLicense !== readFileSync(a.license, 'utf8')) {
      throw new Error(`the bundle's application licence is not ${a.license}: rebuild the front end`);
    }
    const text = debianCopyright({ notices, contact: a.contact, source: a.source, publicDomain: contentStatements(a.content) });
    writeFileSync(`${a.out}.tmp`, text);
    renameSync(`${a.out}.tmp`, a.out);
  } catch (e) {
    console.error(`copyright.mjs: ${e instanceof Error ? e.message : String(e)}`);
    process.exit(1);
  }
}
