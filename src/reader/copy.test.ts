import { describe, expect, it } from 'vitest';
import { chapterFixture, fixtures } from '../../tests/support/chapters';
import type { Chapter, PassageVerse } from '../client/records';
import { CARD_MAX_HEIGHT, cardFileName, layoutCard, splitCopyBlock, wrapLines } from './card';
import { copyBlock, copyPassageToClipboard, joinPassageText, layoutPassage, passageWithLayout, versePassageActions, type LaidOutPassage } from './copy';
import type { ReaderSource } from './source';

/** The passage the engine would answer, built from the chapter fixture's own segments. */
function versesOf(c: Chapter, first: number, last: number): PassageVerse[] {
  const text = new Map<number, string>();
  for (const b of c.blocks)
    for (const s of b.segments) {
      if (s.verseId === null || s.verseId < first || s.verseId > last || b.kind !== 'p') continue;
      const t = text.get(s.verseId);
      text.set(s.verseId, t === undefined || s.text === '' ? (t ?? '') + s.text : t === '' ? s.text : `${t} ${s.text}`);
    }
  const out: PassageVerse[] = [];
  for (let v = first; v <= last; v++) {
    const t = text.get(v);
    out.push({ verseId: v, reference: '', text: t ?? '', omitted: t === undefined });
  }
  return out;
}

describe('joinPassageText', () => {
  it('joins John 5:3–5 over the omitted 5:4 with one space', () => {
    const v = versesOf(chapterFixture(43, 5), 43005003, 43005005);
    expect(v[1]!.omitted).toBe(true);
    expect(joinPassageText(v)).toBe(`${v[0]!.text} ${v[2]!.text}`);
    expect(joinPassageText(v.slice(1))).toBe(v[2]!.text);
  });

  it('refuses an omitted verse that carries text', () => {
    expect(() => joinPassageText([{ verseId: 43005004, reference: '', text: 'an angel', omitted: true }])).toThrow(
      'copy: verse 43005004 is flagged omitted and carries text "an angel".',
    );
  });
});

describe('layoutPassage', () => {
  it('sets Psalm 23 as indented lines of poetry with no blank lines between them', () => {
    const c = chapterFixture(19, 23);
    const plain = joinPassageText(versesOf(c, 19023001, 19023003));
    const layout = layoutPassage(c.blocks, 19023001, 19023003, plain)!;
    const lines = layout.split('\n');
    expect(lines[0]).toBe('A Psalm of David.');
    expect(lines[1]).toBe('');
    expect(lines[2]).toBe('  The LORD is my shepherd;');
    expect(lines[3]).toBe('    I shall not want.');
    expect(lines.slice(2).every((l) => /^ {2,4}\S/.test(l))).toBe(true);
  });

  it('puts a blank line before prose after poetry', () => {
    const blocks: Chapter['blocks'] = [
      { id: 1, ord: 0, kind: 'p', poetryLevel: 1, refrain: false, declarative: false, superscription: false, segments: [{ verseId: 1, marker: false, anchor: true, text: 'Sing.', verseOffset: 0, wj: [] }] },
      { id: 2, ord: 1, kind: 'p', poetryLevel: null, refrain: false, declarative: false, superscription: false, segments: [{ verseId: 2, marker: false, anchor: true, text: 'Then he went.', verseOffset: 0, wj: [] }] },
    ];
    expect(layoutPassage(blocks, 1, 2, 'Sing. Then he went.')).toBe('  Sing.\n\nThen he went.');
    expect(layoutPassage(blocks, 1, 2, 'Sing. Then he left.')).toBeNull();
  });

  it('reads the plain join across books and the layout within one', async () => {
    const gen1 = chapterFixture(1, 1);
    const passageFor = (first: number, last: number): LaidOutPassage => ({
      range: { start: first, end: last },
      reference: 'ref',
      verses: Math.floor(first / 1e6) === 1 ? versesOf(gen1, first, last) : [],
      layout: null,
    });
    const source: ReaderSource = {
      books: async () => [],
      chapter: async (b, n) => fixtures.chapters[`${b}:${n}`] ?? { status: 'unreadable', value: { reason: 'no' } },
      passage: async (a, b) => passageFor(a, b),
    };
    expect((await passageWithLayout(source, 1001001, 1001002))!.layout).not.toBeNull();
    expect((await passageWithLayout(source, 1001031, 2001001))!.layout).toBeNull();
  });
});

describe('copyBlock', () => {
  it('ends with a blank line and the reference with (BSB)', () => {
    const v = versesOf(chapterFixture(43, 3), 43003016, 43003016);
    expect(copyBlock(v, 'John 3:16')).toBe(`${v[0]!.text}\n\nJohn 3:16 (BSB)`);
    expect(copyBlock(v, 'John 3:16', 'laid out')).toBe('laid out\n\nJohn 3:16 (BSB)');
  });
});

describe('copyPassageToClipboard', () => {
  const passage: LaidOutPassage = { range: { start: 1, end: 1 }, reference: 'John 3:16', verses: [{ verseId: 1, reference: '', text: 'For God', omitted: false }], layout: null };
  const run = async (load: () => Promise<LaidOutPassage | null>, clipboard: Parameters<typeof copyPassageToClipboard>[1]) => {
    const out: string[] = [];
    await copyPassageToClipboard(load, clipboard, { onCopied: (r) => out.push(`copied ${r}`), onProblem: (m) => out.push(m) });
    return out;
  };
  it.each<[string, () => Promise<LaidOutPassage | null>, Parameters<typeof copyPassageToClipboard>[1], string]>([
    ['a plain write', async () => passage, { writeText: async () => {} }, 'copied John 3:16'],
    ['no clipboard', async () => passage, null, 'The passage could not be copied. This build has no clipboard.'],
    ['a refused write', async () => passage, { writeText: () => Promise.reject(new DOMException('Document is not focused.', 'NotAllowedError')) }, 'The passage could not be copied. Document is not focused.'],
    ['a write with no reason', async () => passage, { writeText: () => Promise.reject({}) }, 'The passage could not be copied. The clipboard gave no reason.'],
    ['no passage', async () => null, { writeText: async () => {} }, 'The passage could not be copied. The source has no passage for that range.'],
  ])('ends %s in one sentence', async (_, load, clipboard, said) => {
    expect(await run(load, clipboard)).toEqual([said]);
  });
});

describe('the verse card', () => {
  const measure = () => (s: string) => s.length * 20;
  it.each<[number, number]>([
    [140, 60],
    [141, 52],
    [320, 52],
    [700, 44],
    [701, 38],
  ])('a body of %d characters is drawn at %d px', (n, size) => {
    expect(layoutCard('a'.repeat(n), 'John 3:16 (BSB)', measure)!.size).toBe(size);
  });

  it('refuses a card taller than the limit', () => {
    const long = Array.from({ length: 400 }, () => 'word').join(' ');
    expect(layoutCard(long, 'Psalm 119 (BSB)', () => (s) => s.length * 40)).toBeNull();
    expect(CARD_MAX_HEIGHT).toBe(2700);
  });

  it('wraps with the indent kept, a wide word alone and every word given back', () => {
    const m = (s: string) => s.length;
    const lines = wrapLines('  one two three four\n\nsupercalifragilistic x', 12, m);
    expect(lines).toEqual(['  one two', '  three four', '', 'supercalifragilistic', 'x']);
    expect(lines.join(' ').split(/\s+/).filter(Boolean)).toEqual('one two three four supercalifragilistic x'.split(' '));
  });

  it.each<[string, unknown]>([
    ['para one\n\npara two\n\nJohn 3:16 (BSB)', { body: 'para one\n\npara two', citation: 'John 3:16 (BSB)' }],
    ['no citation', null],
    ['\n\nJohn 3:16 (BSB)', null],
    ['body\n\n', null],
  ])('splits %j', (block, parts) => {
    expect(splitCopyBlock(block)).toEqual(parts);
  });

  it.each<[string, string]>([
    ['John 3:16 (BSB)', 'John 3.16 (BSB).png'],
    ['John 3:16–18 (BSB)', 'John 3.16–18 (BSB).png'],
    ['a/b\\c   d', 'a-b-c d.png'],
    ['   ', 'Verse.png'],
  ])('names the card for %j', (citation, name) => {
    expect(cardFileName(citation)).toBe(name);
  });
});


describe('versePassageActions', () => {
  const passage: LaidOutPassage = { range: { start: 43003016, end: 43003016 }, reference: 'John 3:16', verses: [{ verseId: 43003016, reference: 'John 3:16', text: 'For God so loved', omitted: false }], layout: null };
  const source: ReaderSource = {
    books: async () => [],
    chapter: async () => ({ status: 'unreadable', value: { reason: 'no' } }),
    passage: async () => passage,
  };

  it('offers nothing without passages, and share only with a route', () => {
    const none = versePassageActions({ books: source.books, chapter: source.chapter }, 43003016, { announce: () => {}, problem: () => {} });
    expect(none).toEqual({});
    const some = versePassageActions(source, 43003016, { announce: () => {}, problem: () => {}, image: () => {} });
    expect(Object.keys(some).sort()).toEqual(['copy', 'shareImage']);
  });

  it('copies the verse and opens the picture on the two halves of the copy block', async () => {
    const said: string[] = [];
    const written: string[] = [];
    const pictures: [string, string][] = [];
    const actions = versePassageActions(source, 43003016, {
      announce: (m) => said.push(m),
      problem: (m) => said.push(m),
      clipboard: { writeText: async (t) => void written.push(t) },
      image: (body, citation) => void pictures.push([body, citation]),
    });
    await actions.copy!();
    await actions.shareImage!();
    expect([said, written, pictures]).toEqual([['Copied John 3:16'], ['For God so loved\n\nJohn 3:16 (BSB)'], [['For God so loved', 'John 3:16 (BSB)']]]);
  });
});
