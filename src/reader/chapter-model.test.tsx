import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Block, Chapter as ChapterRecord } from '../client/records';
import { chapterFixture, fixtures, NON_BMP, OMITTED_FIRST } from '../../tests/support/chapters';
import { BookOpening, Chapter, ChapterEnd, ChapterFootnotes, CrossRefs } from './Chapter';
import { assertApparatusRuns, assertVerseText, blockClasses, FIRST_PART_BLOCKS, firstPartOf, footnoteMarkerSites, omittedSlots } from './chapter-model';
import { toReaderBook } from './source';

const block = (kind: Block['kind'], poetryLevel: 1 | 2 | null = null, extra: Partial<Block> = {}): Block => ({
  id: 0,
  ord: 0,
  kind,
  poetryLevel,
  refrain: false,
  declarative: false,
  superscription: false,
  segments: [],
  ...extra,
});

describe('blockClasses', () => {
  it('opens the first prose paragraph and each after a heading, airs register changes, and lets a refrain through', () => {
    expect(
      blockClasses([
        block('p'),
        block('p'),
        block('p', 1),
        block('p', 2, { refrain: true }),
        block('p', 1),
        block('p', null, { declarative: true }),
        block('hdg'),
        block('p', null, { superscription: true }),
        block('label'),
        block('p', 2),
      ]),
    ).toEqual([
      'qw-p qw-prose qw-open',
      'qw-p qw-prose',
      'qw-p qw-poet-1 qw-air',
      'qw-p qw-refrain',
      'qw-p qw-poet-1',
      'qw-p qw-prose qw-decl qw-air',
      'qw-hdg',
      'qw-p qw-prose qw-super qw-open',
      'qw-label',
      'qw-p qw-poet-2',
    ]);
  });
});

describe('footnoteMarkerSites', () => {
  it('puts markers on the last non-empty segment of their verse, in letter order', () => {
    const c = chapterFixture(43, 5);
    const reversed: ChapterRecord = { ...c, footnotes: [...c.footnotes].reverse() };
    const sites = footnoteMarkerSites(reversed);
    const two = [...sites.entries()].find(([, fs]) => fs[0]!.verseId === 43005002)!;
    expect(two[1].map((f) => f.letter)).toEqual(['a', 'b']);
    const [bi, si] = two[0].split(':').map(Number);
    const segs = c.blocks[bi!]!.segments;
    expect(segs[si!]!.text.length).toBeGreaterThan(0);
    expect(segs.slice(si! + 1).some((s) => s.verseId === 43005002 && s.text.length > 0)).toBe(false);
  });

  it('sites a footnote on an empty segment when that is all its verse has, and drops one for a verse not here', () => {
    const c: ChapterRecord = {
      ...OMITTED_FIRST,
      blocks: [block('p', null, { segments: [{ verseId: 65001002, marker: true, anchor: true, text: '', verseOffset: 0, wj: [] }] })],
      footnotes: [
        { id: 1, letter: 'a', verseId: 65001002, runs: [] },
        { id: 2, letter: 'b', verseId: 65001009, runs: [] },
      ],
    };
    expect([...footnoteMarkerSites(c).entries()].map(([k, fs]) => [k, fs.map((f) => f.id)])).toEqual([['0:0', [1]]]);
  });
});

describe('firstPartOf', () => {
  const ps119 = chapterFixture(19, 119);
  const blockOf = (v: number) => ps119.blocks.findIndex((b) => b.segments.some((s) => s.verseId === v));
  it.each<[string, ReturnType<typeof chapterFixture>, number | null, number]>([
    ['a chapter of ordinary length, whole', chapterFixture(43, 3), 43003016, chapterFixture(43, 3).blocks.length],
    ['a long chapter at its start, a screen and more', ps119, null, FIRST_PART_BLOCKS],
    ['a long chapter at its first verse, the same', ps119, 19119001, blockOf(19119001) + FIRST_PART_BLOCKS],
    ['a long chapter in its middle, through that verse and a screen after', ps119, 19119050, blockOf(19119050) + FIRST_PART_BLOCKS],
    ['a long chapter near its end, whole', ps119, 19119170, ps119.blocks.length],
    ['a verse past the chapter, whole', ps119, 19119999, ps119.blocks.length],
  ])('%s', (_, chapter, at, want) => {
    expect(firstPartOf(chapter, at)).toBe(want);
  });

  it('shows only the part given, with no end row or closing omitted verse until the rest', () => {
    const book = toReaderBook(fixtures.books.find((b) => b.id === 19)!);
    // Nine verses, one a line, and a tenth left out at the end.
    const lines = Array.from({ length: 9 }, (_, i) =>
      block('p', 1, { id: i + 1, segments: [{ verseId: 19119001 + i, marker: true, anchor: true, text: `line ${i + 1}`, verseOffset: 0, wj: [] }] }),
    );
    const psalm: ChapterRecord = { book: 19, number: 119, blocks: lines, footnotes: [], omitted: [10] };
    const view = (shown: number) => (
      <Chapter book={book} chapter={psalm} crossRefs={undefined} onFootnote={() => {}} onNavigate={() => {}} shown={shown}>
        <ChapterEnd start={{ label: null, go: () => {} }} />
      </Chapter>
    );
    const { container, rerender, unmount } = render(view(4));
    expect(container.querySelector('.qw-chapter')!.getAttribute('data-partial')).toBe('true');
    expect(container.querySelectorAll('.qw-p')).toHaveLength(4);
    expect(container.querySelector('.qw-omitted, .qw-chapter-end')).toBeNull();
    rerender(view(9));
    expect(container.querySelector('.qw-chapter')!.hasAttribute('data-partial')).toBe(false);
    expect(container.querySelectorAll('.qw-p')).toHaveLength(9);
    expect(container.querySelector('.qw-omitted')?.getAttribute('data-omitted-verse')).toBe('10');
    expect(container.querySelector('.qw-chapter-end')).not.toBeNull();
    unmount();
  });
});

describe('omittedSlots', () => {
  it('places John 5:4 after the last block carrying verse 3', () => {
    const c = chapterFixture(43, 5);
    const slots = omittedSlots(c);
    const [at] = [...slots.entries()].find(([, vs]) => vs.includes(4))!;
    expect(c.blocks[at]!.segments.some((s) => s.verseId === 43005003)).toBe(true);
    expect(c.blocks.slice(at + 1).some((b) => b.segments.some((s) => s.verseId === 43005003))).toBe(false);
  });

  it('places an omitted verse 1 after the last block', () => {
    expect([...omittedSlots(OMITTED_FIRST).entries()]).toEqual([[0, [1]]]);
  });
});

describe('run validation', () => {
  it.each<[string, unknown, string]>([
    ['a tab', 'a\tb', 'verse 7: verse text carries U+0009, which does not render as itself.'],
    ['a line feed', 'a\nb', 'verse 7: verse text carries U+000A, which does not render as itself.'],
    ['a line separator', 'a\u2028b', 'verse 7: verse text carries U+2028, which does not render as itself.'],
    ['markup', 'a <i>b', 'verse 7: verse text carries markup, which the run model refuses: "a <i>b"'],
    ['a number', 42, 'verse 7: verse text must be a string, got number'],
  ])('refuses %s', (_, text, message) => {
    expect(() => assertVerseText(7, text)).toThrow(message);
  });

  it('accepts a non-BMP character and the content text', () => {
    expect(() => assertVerseText(7, 'The elder, 𝔊 to Gaius.')).not.toThrow();
  });

  it.each<[unknown, string]>([
    [{}, 'footnote: runs must be an array'],
    [[{ kind: 'bold', value: 'x' }], 'footnote: unknown run kind {"kind":"bold","value":"x"} — the model is text | italic | ref'],
    [[{ kind: 'ref', value: { label: '<a>', target: 1 } }], 'footnote: a run value must be plain text: "<a>"'],
    [[{ kind: 'text', value: 3 }], 'footnote: a run value must be plain text: 3'],
  ])('refuses footnote runs %j', (runs, message) => {
    expect(() => assertApparatusRuns(runs)).toThrow(message);
  });
});

describe('Chapter', () => {
  const books = fixtures.books.map(toReaderBook);
  const bookOf = (n: number) => books.find((b) => b.number === n)!;
  const noop = () => {};

  it.each(Object.entries(fixtures.chapters))('renders %s with runs of text only and verses one space apart', (_, result) => {
    if (result.status !== 'ok') return;
    const c = result.value;
    const { container } = render(<Chapter book={bookOf(c.book)} chapter={c} crossRefs={undefined} onFootnote={noop} onNavigate={noop} />);
    for (const run of container.querySelectorAll('.qw-v')) {
      expect([...run.childNodes].every((n) => n.nodeType === Node.TEXT_NODE)).toBe(true);
    }
    for (const p of container.querySelectorAll('p.qw-p')) {
      for (const n of p.childNodes) {
        if (n.nodeType === Node.TEXT_NODE) expect(n.textContent).toBe(' ');
      }
      const segs = [...p.querySelectorAll(':scope > .qw-seg')];
      segs.forEach((s, i) => {
        if (i === 0) return;
        const gap = s.previousSibling;
        const sameVerse = s.querySelector('.qw-v')!.getAttribute('data-v') === segs[i - 1]!.querySelector('.qw-v')!.getAttribute('data-v');
        expect(gap?.nodeType === Node.TEXT_NODE ? gap.textContent : null).toBe(sameVerse ? null : ' ');
      });
    }
    expect(container.querySelector('h2.qw-chapter-mark')!.textContent).toBe(`${bookOf(c.book).refName} ${c.number}`);
  });

  it('renders the omitted-verse line with no run or marker, and refuses markup by throwing', () => {
    const { container } = render(<Chapter book={bookOf(43)} chapter={chapterFixture(43, 5)} crossRefs={undefined} onFootnote={noop} onNavigate={noop} />);
    const line = container.querySelector('.qw-omitted')!;
    expect([line.getAttribute('data-omitted-verse'), line.textContent, line.querySelector('.qw-v, .qw-vn, .qw-fnref')]).toEqual([
      '4',
      '4This verse is not in this translation.',
      null,
    ]);
    expect(container.querySelector('[data-v="43005004"]')).toBeNull();
    const err = console.error;
    console.error = () => {};
    try {
      const bad = { ...NON_BMP, blocks: [{ ...NON_BMP.blocks[0]!, segments: [{ ...NON_BMP.blocks[0]!.segments[1]!, text: 'a<b' }] }] };
      expect(() => render(<Chapter book={bookOf(43)} chapter={bad} crossRefs={undefined} onFootnote={noop} onNavigate={noop} />)).toThrow(
        'verse 64001001: verse text carries markup',
      );
    } finally {
      console.error = err;
    }
  });

  it.each<[string, string]>([
    ['a tab', 'The Sons\tof Korah'],
    ['an angle bracket', 'Jesus <the> Messiah'],
  ])('shows a heading holding %s as its text, not as verse text', (_, text) => {
    const head = { ...NON_BMP.blocks[0]!, id: 9, kind: 'hdg' as const, segments: [{ ...NON_BMP.blocks[0]!.segments[1]!, verseId: null, marker: false, text }] };
    const c = { ...NON_BMP, blocks: [head, ...NON_BMP.blocks] };
    const { container } = render(<Chapter book={bookOf(64)} chapter={c} crossRefs={undefined} onFootnote={noop} onNavigate={noop} />);
    expect(container.querySelector('h3')?.textContent).toBe(text);
  });
});

describe('the chapter apparatus', () => {
  const books = fixtures.books.map(toReaderBook);
  const genesis = books[0]!;

  it('links every footnote marker to its note at the chapter end and back, one letter each', () => {
    const c = chapterFixture(1, 1);
    const { container } = render(
      <Chapter book={genesis} chapter={c} crossRefs={undefined} onFootnote={() => {}} onNavigate={() => {}}>
        <ChapterFootnotes footnotes={c.footnotes} book={genesis} chapter={1} onNavigate={() => {}} />
      </Chapter>,
    );
    const notes = [...container.querySelectorAll('.qw-chapter-note')];
    expect(notes).toHaveLength(c.footnotes.length);
    expect(container.querySelector('.qw-chapter-notes')?.getAttribute('aria-label')).toBe('Footnotes for Genesis 1');
    for (const [i, f] of c.footnotes.entries()) {
      const marker = container.querySelector(`[id="fnref-${f.id}"]`)!;
      const back = notes[i]!.querySelector('.qw-chapter-note-back')!;
      expect([marker.getAttribute('href'), notes[i]!.id, back.getAttribute('href'), back.getAttribute('aria-label'), back.textContent, marker.textContent]).toEqual([
        `#fn-${f.id}`,
        `fn-${f.id}`,
        `#fnref-${f.id}`,
        `Back to verse ${f.verseId % 1000}`,
        f.letter,
        f.letter,
      ]);
    }
  });

  it("writes a heading's cross-references in parentheses, separated by semicolons, with an unresolved one as plain text", () => {
    const onNavigate = vi.fn();
    const refs = [
      { label: 'John 1:1–5', target: 43001001, end: 43001005 },
      { label: 'Tobit 1:1', target: null, end: null },
      { label: 'Hebrews 11:1–3', target: 58011001, end: 58011003 },
    ];
    const { container } = render(<CrossRefs refs={refs} onNavigate={onNavigate} />);
    const line = container.querySelector('.qw-cross')!;
    expect(line.textContent).toBe('(John 1:1–5; Tobit 1:1; Hebrews 11:1–3)');
    expect([...line.querySelectorAll('a.qw-xref')].map((a) => a.textContent)).toEqual(['John 1:1–5', 'Hebrews 11:1–3']);
    expect(line.querySelector('.qw-xref-unresolved')?.closest('a')).toBeNull();
    fireEvent.click(line.querySelector('a.qw-xref')!);
    expect(onNavigate).toHaveBeenCalledWith(43001001, expect.objectContaining({ label: 'John 1:1–5', end: 43001005 }));
  });

  it.each<[string | null, string, string]>([
    ['John 3', '↑ Start of John 3', 'Go to the start of John 3'],
    [null, '↑ Start of this chapter', 'Go to the start of this chapter'],
  ])('ends a chapter named %j with its way to the start', (label, text, name) => {
    const go = vi.fn();
    const { getByRole } = render(<ChapterEnd start={{ label, go }} />);
    const button = getByRole('button', { name });
    expect(button.textContent).toBe(text);
    fireEvent.click(button);
    expect(go).toHaveBeenCalledTimes(1);
  });

  it('opens a book with its full name as a landmark', () => {
    const psalms = books.find((b) => b.number === 19)!;
    const { getByRole } = render(<BookOpening book={psalms} />);
    expect(getByRole('region', { name: 'Psalms' }).querySelector('h1')?.textContent).toBe('Psalms');
  });
});
