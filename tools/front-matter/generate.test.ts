// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { ABOUT_BSB, PREFACE } from '../../src/help/front-matter-data';
import { aboutBsbPage, parsePreface, prefacePage, quoteLines } from './generate.mjs';

const dir = mkdtempSync(join(tmpdir(), 'ostrane-front-'));
const db = join(dir, 'fixture.sqlite');
afterAll(() => rmSync(dir, { recursive: true, force: true }));

// Psalm 119:105-106 as two couplets under an acrostic label, and one prose verse of Acts.
execFileSync('sqlite3', [
  db,
  `CREATE TABLE books (id INTEGER PRIMARY KEY, name TEXT, ref_name TEXT);
   CREATE TABLE blocks (id INTEGER PRIMARY KEY, chapter_id INTEGER, ord INTEGER, kind TEXT, poetry_level INTEGER);
   CREATE TABLE segments (id INTEGER PRIMARY KEY, block_id INTEGER, ord INTEGER, verse_id INTEGER, marker INTEGER, text TEXT);
   INSERT INTO books VALUES (19, 'Psalms', 'Psalm'), (44, 'Acts', 'Acts');
   INSERT INTO blocks VALUES (1, 19119, 1, 'label', NULL), (2, 19119, 2, 'p', 1), (3, 19119, 3, 'p', 2), (4, 19119, 4, 'p', 1), (5, 19119, 5, 'p', 2),
     (6, 44017, 1, 'p', NULL);
   INSERT INTO segments VALUES (1, 1, 0, NULL, 0, 'NUN'),
     (2, 2, 0, 19119105, 1, ''), (3, 2, 1, 19119105, 0, 'Your word is a lamp '), (4, 3, 0, 19119105, 0, 'and a light.'),
     (5, 4, 0, 19119106, 1, ''), (6, 4, 1, 19119106, 0, 'I have sworn'), (7, 5, 0, 19119106, 0, 'to keep it.'),
     (8, 6, 0, 44017011, 1, ''), (9, 6, 1, 44017011, 0, 'Now the Bereans '), (10, 6, 2, 44017011, 0, 'were noble.');`,
]);

const HTML = `<ob-quote ref="Acts 17:11"></ob-quote>

<p>
The first paragraph
runs over two lines &amp; more.

<p>
Please see the
<a href="https://example.org/process/">translators’ site</a>
for the rest.
`;

describe('the front-matter generator', () => {
  it('reads a passage as the edition sets its lines, labels left out', () => {
    expect(quoteLines(db, 'Psalm 119:105–106')).toEqual([
      { poet: 1, spans: [{ text: 'Your word is a lamp' }] },
      { poet: 2, spans: [{ text: 'and a light.' }] },
      { poet: 1, spans: [{ text: 'I have sworn' }] },
      { poet: 2, spans: [{ text: 'to keep it.' }] },
    ]);
    expect(quoteLines(db, 'Acts 17:11')).toEqual([{ poet: null, spans: [{ text: 'Now the Bereans were noble.' }] }]);
  });

  it('refuses what it cannot read rather than guessing', () => {
    expect(() => quoteLines(db, 'Hezekiah 1:1')).toThrow(/no book is named Hezekiah/);
    expect(() => quoteLines(db, 'Acts 18:1')).toThrow(/no text for Acts 18:1/);
    expect(() => parsePreface('<p>Some <b>bold</b> words')).toThrow(/markup/);
    expect(() => parsePreface('<p>&copy; someone')).toThrow(/entity/);
  });

  it('builds the About page in the source’s order, the link kept as its text and its address last', () => {
    const page = aboutBsbPage(db, HTML, 'Dedicated to the public domain.');
    expect(page.title).toBe('About the Berean Standard Bible');
    expect(page.blocks).toEqual([
      { kind: 'quote', lines: [{ poet: null, spans: [{ text: 'Now the Bereans were noble.' }] }], ref: 'Acts 17:11' },
      { kind: 'p', spans: [{ text: 'The first paragraph runs over two lines & more.' }] },
      { kind: 'p', spans: [{ text: 'Please see the translators’ site for the rest.' }] },
      { kind: 'h2', spans: [{ text: 'Its licence' }] },
      { kind: 'p', spans: [{ text: 'Dedicated to the public domain.' }] },
      { kind: 'p', spans: [{ text: 'More about the translation: ' }, { text: 'https://example.org/process/', url: true }] },
    ]);
  });

  it('builds the Preface around the quotation, signed', () => {
    const page = prefacePage(db);
    expect(page.blocks[0]).toMatchObject({ kind: 'quote', ref: 'Psalm 119:105–114' });
    expect(page.blocks.filter((b) => b.kind === 'p' && b.signoff !== true)).toHaveLength(5);
    expect(page.blocks.at(-1)).toEqual({ kind: 'p', spans: [{ text: 'With every good wish,\n\nThe makers of Ostrane Bible' }], signoff: true });
  });
});

describe('the committed front matter', () => {
  const spans = [ABOUT_BSB, PREFACE].flatMap((p) =>
    p.blocks.flatMap((b) => (b.kind === 'quote' ? b.lines.flatMap((l) => l.spans) : b.spans)),
  );

  it('quotes Psalm 119:105–114 in twenty lines alternating levels 1 and 2', () => {
    const quote = PREFACE.blocks[0];
    if (quote?.kind !== 'quote') throw new Error('the Preface does not open with its quotation');
    expect(quote.lines.map((l) => l.poet)).toEqual(Array.from({ length: 20 }, (_, i) => (i % 2 === 0 ? 1 : 2)));
    expect(quote.lines[0]?.spans[0]?.text).toBe('Your word is a lamp to my feet');
  });

  it('carries no markup, and its one bare address is the translation’s', () => {
    expect(spans.filter((s) => /[<>]/.test(s.text))).toEqual([]);
    expect(spans.filter((s) => s.url === true).map((s) => s.text)).toEqual(['https://bereanbibles.com/about-berean-study-bible/translation-process/']);
    expect(ABOUT_BSB.blocks.filter((b) => b.kind === 'quote').map((b) => b.kind === 'quote' && b.ref)).toEqual(['Acts 17:11', 'Colossians 4:16']);
  });
});
