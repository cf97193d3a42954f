import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chapterFixture, fixtures, NON_BMP } from '../../tests/support/chapters';
import type { Chapter as ChapterRecord } from '../client/records';
import { Chapter } from './Chapter';
import { paintHighlights, paintNotes, paintSpans, selectionArgsOf, washVerse, type VerseMark } from './paint';
import { toReaderBook } from './source';

const books = fixtures.books.map(toReaderBook);
function mount(c: ChapterRecord) {
  const book = books.find((b) => b.number === c.book) ?? books[0]!;
  const { container } = render(
    <div className="qw-column">
      <Chapter book={book} chapter={c} crossRefs={undefined} onFootnote={() => {}} onNavigate={() => {}} />
    </div>,
  );
  return container.querySelector('.qw-column')!;
}

class FakeHighlight {
  ranges: Range[];
  priority = 0;
  constructor(...r: Range[]) {
    this.ranges = r;
  }
}
function installRegistry() {
  const registry = new Map<string, FakeHighlight>();
  vi.stubGlobal('CSS', { highlights: registry });
  vi.stubGlobal('Highlight', FakeHighlight);
  return registry;
}
afterEach(() => vi.unstubAllGlobals());

const runText = (col: Element, v: number) => [...col.querySelectorAll(`.qw-v[data-v="${v}"]`)].map((r) => r.getAttribute('data-highlight'));

describe('paintHighlights', () => {
  it('paints a span as ranges of exactly its characters, at priority -1, and a whole verse as an attribute', () => {
    const reg = installRegistry();
    const col = mount(NON_BMP);
    const marks = new Map<number, VerseMark>([
      [64001001, { color: 'sky', span: { startOffset: 11, endOffset: 15 }, stale: false }],
      [64001002, { color: 'rose', span: null, stale: true }],
    ]);
    paintHighlights(col, marks);
    const sky = reg.get('qw-mark-sky')!;
    expect([sky.priority, sky.ranges.map((r) => r.toString())]).toEqual([-1, ['𝔊 to']]);
    expect(runText(col, 64001001)).toEqual([null, null]);
    expect(runText(col, 64001002)).toEqual(['rose', 'rose']);
    expect(col.querySelector('[data-v="64001002"]')!.getAttribute('data-highlight-stale')).toBe('true');
    paintHighlights(col, new Map());
    expect([reg.has('qw-mark-sky'), col.querySelectorAll('[data-highlight], [data-highlight-stale]').length]).toEqual([false, 0]);
  });

  it.each<[string, boolean, VerseMark]>([
    ['without the registry a span covers the whole verse', false, { color: 'amber', span: { startOffset: 0, endOffset: 3 }, stale: false }],
    ['an unplaceable span covers the whole verse', true, { color: 'amber', span: { startOffset: 2.5, endOffset: 4 }, stale: false }],
    ['a negative span covers the whole verse', true, { color: 'amber', span: { startOffset: -1, endOffset: 4 }, stale: false }],
  ])('%s', (_, registry, mark) => {
    if (registry) installRegistry();
    else vi.stubGlobal('CSS', {});
    const col = mount(NON_BMP);
    paintHighlights(col, new Map([[64001001, mark]]));
    expect(runText(col, 64001001)).toEqual(['amber', 'amber']);
  });

  it('refuses to paint over a run that holds an element', () => {
    installRegistry();
    const col = mount(NON_BMP);
    col.querySelector('[data-v="64001001"]:not(:empty)')!.appendChild(document.createElement('b'));
    expect(() => paintHighlights(col, new Map([[64001001, { color: 'sky', span: { startOffset: 0, endOffset: 2 }, stale: false }]]))).toThrow(
      'spanPaint: run 64001001 contains <b>.',
    );
  });
});

describe('paintNotes', () => {
  it('puts one glyph of the right kind on the first run of each verse and clears it again', () => {
    const col = mount(chapterFixture(43, 3));
    paintNotes(col, new Set([43003016, 43003017]), new Set([43003016, 43003001]));
    const glyphs = [...col.querySelectorAll('[data-margin-mark]')].map((r) => [r.getAttribute('data-v'), r.getAttribute('data-margin-mark'), r.getAttribute('aria-description')]);
    expect(glyphs).toEqual([
      ['43003001', 'bookmark', 'Bookmarked'],
      ['43003016', 'both', 'Bookmarked, has a note'],
      ['43003017', 'note', 'Has a note'],
    ]);
    expect(col.querySelectorAll('[data-v="43003016"][data-note="true"]').length).toBe(col.querySelectorAll('[data-v="43003016"]').length);
    expect(col.querySelectorAll('[data-margin-host]').length).toBeGreaterThan(0);
    paintNotes(col, new Set(), new Set());
    expect(col.querySelectorAll('[data-margin-mark], [data-note], [data-margin-host], [aria-description]').length).toBe(0);
  });
});

describe('washes', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('keeps a search wash when the landing wash ends, and cancels at once', () => {
    vi.stubGlobal('CSS', {});
    const col = mount(chapterFixture(43, 3));
    paintSpans(col, [{ verseId: 43003016, span: { startOffset: 0, endOffset: 3 } }]);
    const hit = () => [...col.querySelectorAll('[data-wash]')].map((r) => [r.getAttribute('data-v'), r.getAttribute('data-wash')]);
    expect(hit()).toEqual([['43003016', 'hit']]);
    washVerse(col, 43003016);
    expect(hit().every(([, w]) => w === 'landing')).toBe(true);
    vi.advanceTimersByTime(2000);
    expect(hit()).toEqual([['43003016', 'hit']]);
    const cancel = washVerse(col, 43003017);
    cancel();
    expect(hit()).toEqual([['43003016', 'hit']]);
    const range = washVerse(col, 43003017, 43003019);
    expect([...new Set(hit().filter(([, w]) => w === 'landing').map(([v]) => v))]).toEqual(['43003017', '43003018', '43003019']);
    range();
    paintSpans(col, [{ verseId: 43003016, span: { startOffset: 2.5, endOffset: 3 } }]);
    expect(hit()).toEqual([]);
  });
});

describe('selectionArgsOf', () => {
  function textOf(col: Element, v: number) {
    return [...col.querySelectorAll<HTMLElement>(`.qw-v[data-v="${v}"]`)].find((r) => r.textContent)!.firstChild as Text;
  }
  it('counts scalars after a non-BMP character and refuses an endpoint inside it', () => {
    const col = mount(NON_BMP);
    const t = textOf(col, 64001001);
    const r = document.createRange();
    const at = t.data.indexOf('to');
    r.setStart(t, at);
    r.setEnd(textOf(col, 64001002), 8);
    expect(selectionArgsOf(r, col)).toEqual({ startVerseId: 64001001, endVerseId: 64001002, startOffset: at - 1, endOffset: 8 });
    r.setStart(t, t.data.indexOf('𝔊') + 1);
    expect(selectionArgsOf(r, col)).toBeNull();
  });

  it('clamps a start inside a verse number and starts a heading selection at the first verse', () => {
    const col = mount(chapterFixture(43, 3));
    const num = [...col.querySelectorAll('.qw-vn')].find((n) => n.textContent === '3')!.firstChild!;
    const r = document.createRange();
    r.setStart(num, 0);
    r.setEnd(textOf(col, 43003005), 4);
    expect(selectionArgsOf(r, col)).toEqual({ startVerseId: 43003003, endVerseId: 43003005, startOffset: 0, endOffset: 4 });
    const heading = col.querySelector('h3')!.firstChild!;
    const h = document.createRange();
    h.setStart(heading, 1);
    h.setEnd(textOf(col, 43003002), 3);
    const args = selectionArgsOf(h, col)!;
    expect([args.startOffset, args.endVerseId, args.endOffset]).toEqual([null, 43003002, 3]);
    const inside = document.createRange();
    inside.setStart(heading, 1);
    inside.setEnd(heading, 4);
    expect(selectionArgsOf(inside, col)).toBeNull();
  });
});
