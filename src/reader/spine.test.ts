import { describe, expect, it } from 'vitest';
import { fixtures } from '../../tests/support/chapters';
import { toReaderBook } from './source';
import { bandFrom, buildSpine, chapterAt, extendBand, extendCursor, extensionAhead, extensionFor, fillBand, History, moveCursor, seqOf, seqOfVerse } from './spine';

const spine = buildSpine(fixtures.books.map(toReaderBook));

describe('the spine', () => {
  it('numbers the 1,189 chapters and looks both ways', () => {
    expect(spine.total).toBe(1189);
    expect(seqOf(spine, 1, 1)).toBe(0);
    expect(seqOfVerse(spine, 19003001)).toBe(50 + 40 + 27 + 36 + 34 + 24 + 21 + 4 + 31 + 24 + 22 + 25 + 29 + 36 + 10 + 13 + 10 + 42 + 2);
    expect(chapterAt(spine, 1188)).toMatchObject({ book: { number: 66 }, chapter: 22 });
    expect(chapterAt(spine, seqOf(spine, 19, 119))).toMatchObject({ book: { number: 19 }, chapter: 119 });
  });

  it.each<[string, () => unknown, string]>([
    ['an unknown book', () => seqOf(spine, 67, 1), 'no book 67 in this source'],
    ['chapter 51 of Genesis', () => seqOf(spine, 1, 51), 'Genesis has 50 chapters; 51 asked'],
    ['chapter 0', () => seqOf(spine, 19, 0), 'Psalm has 150 chapters; 0 asked'],
    ['a seq past the end', () => chapterAt(spine, 1189), 'seq 1189 is outside the spine (1189)'],
    ['a negative seq', () => chapterAt(spine, -1), 'seq -1 is outside the spine (1189)'],
  ])('refuses %s', (_, run, message) => {
    expect(run).toThrow(message);
  });
});

describe('the band', () => {
  it('starts at its target with up to five chapters, never past the end', () => {
    expect(bandFrom(spine, 10)).toEqual([10, 11, 12, 13, 14]);
    expect(bandFrom(spine, 1187)).toEqual([1187, 1188]);
  });

  it('grows one seq at a time and trims the far edge past nine', () => {
    let band: readonly number[] = bandFrom(spine, 10);
    for (let i = 0; i < 4; i++) band = extendBand(spine, band, 1);
    expect(band).toEqual([10, 11, 12, 13, 14, 15, 16, 17, 18]);
    band = extendBand(spine, band, 1);
    expect(band).toEqual([11, 12, 13, 14, 15, 16, 17, 18, 19]);
    band = extendBand(spine, band, -1);
    expect(band).toEqual([10, 11, 12, 13, 14, 15, 16, 17, 18]);
    const start = bandFrom(spine, 0);
    expect(extendBand(spine, start, -1)).toBe(start);
    const end = bandFrom(spine, 1188);
    expect(extendBand(spine, end, 1)).toBe(end);
  });
});

describe('history', () => {
  it('goes A, B, Back, Forward, Back and ends at A; an empty stack does nothing', () => {
    const h = new History();
    const A = { verseId: 1001001, offset: 0 };
    const B = { verseId: 43003016, offset: 0.5 };
    expect(h.goBack(A)).toBeNull();
    h.push(A);
    let at = B;
    at = h.goBack(at)!;
    expect(at).toBe(A);
    at = h.goForward(at)!;
    expect(at).toBe(B);
    at = h.goBack(at)!;
    expect(at).toBe(A);
    expect(h.goBack(at)).toBeNull();
    h.push(at);
    expect(h.forward).toEqual([]);
  });
});

describe('the verse cursor', () => {
  const order = [5, 6, 8];
  it.each<[string, () => unknown, unknown]>([
    ['starts on the top verse', () => moveCursor({ anchor: null, focus: null }, order, 1, 6), { anchor: 6, focus: 6 }],
    ['starts on the first without a top verse', () => moveCursor({ anchor: null, focus: null }, order, 1, null), { anchor: 5, focus: 5 }],
    ['steps over an omitted verse', () => moveCursor({ anchor: 6, focus: 6 }, order, 1, null), { anchor: 8, focus: 8 }],
    ['stays at the last verse', () => moveCursor({ anchor: 8, focus: 8 }, order, 1, null), { anchor: 8, focus: 8 }],
    ['stays at the first verse', () => moveCursor({ anchor: 5, focus: 5 }, order, -1, null), { anchor: 5, focus: 5 }],
    ['extends only the focus', () => extendCursor({ anchor: 5, focus: 6 }, order, 1), { anchor: 5, focus: 8 }],
    ['does not extend without a cursor', () => extendCursor({ anchor: null, focus: null }, order, 1), { anchor: null, focus: null }],
  ])('%s', (_, run, expected) => {
    expect(run()).toEqual(expected);
  });
});

describe('growing the band', () => {
  it.each<[string, number[], number[]]>([
    ['a lone chapter takes the four after it', [10], [10, 11, 12, 13, 14]],
    ['the last chapter has nothing after it', [1188], [1188]],
    ['near the end it takes what there is', [1186], [1186, 1187, 1188]],
    ['a full band stays as it is', [3, 4, 5, 6, 7], [3, 4, 5, 6, 7]],
  ])('%s', (_, band, grown) => {
    expect(fillBand(spine, band)).toEqual(grown);
  });

  const view = (offset: number, height: number, direction: number) => ({ offset, viewport: 700, height, direction });
  it.each<[string, number[], ReturnType<typeof view>, -1 | 0 | 1]>([
    ['moving up within a viewport of the top', [5, 6, 7, 8, 9], view(500, 10_000, -1), -1],
    ['moving down within a viewport of the bottom', [5, 6, 7, 8, 9], view(8_800, 10_000, 1), 1],
    ['moving down far from the bottom', [5, 6, 7, 8, 9], view(4_000, 10_000, 1), 0],
    ['standing still near the top', [5, 6, 7, 8, 9], view(100, 10_000, 0), 0],
    ['moving up at the start of the Bible', [0, 1, 2], view(100, 10_000, -1), 0],
    ['moving down at the end of the Bible', [1186, 1187, 1188], view(9_000, 10_000, 1), 0],
    ['a band at the cap near both edges', [1, 2, 3, 4, 5, 6, 7, 8, 9], view(500, 1_800, -1), 0],
    ['a band at the cap near the top only', [1, 2, 3, 4, 5, 6, 7, 8, 9], view(500, 10_000, -1), -1],
  ])('grows %s: %s', (_, band, v, towards) => {
    expect(extensionFor(spine, band, v)).toBe(towards);
  });

  it.each<[string, number[], number, 0 | 1]>([
    ['on the last chapter of the band: the next one', [5, 6, 7, 8, 9], 9, 1],
    ['one before the last: the next one still', [5, 6, 7, 8, 9], 8, 1],
    ['two before the last: nothing', [5, 6, 7, 8, 9], 7, 0],
    ['at the end of the Bible: nothing', [1187, 1188], 1188, 0],
    ['a chapter outside the band: nothing', [5, 6, 7, 8, 9], 12, 0],
  ])('lays out ahead %s', (_, band, seq, towards) => {
    expect(extensionAhead(spine, band, seq)).toBe(towards);
  });

  it('turning on chapter by chapter from a full band never needs a chapter the band does not hold, and keeps the cap', () => {
    let band: readonly number[] = [4, 5, 6, 7, 8, 9];
    for (let seq = 5; seq < 40; seq++) {
      expect(band).toContain(seq);
      // Each turn is followed by as many idle growths as the band asks for.
      while (extensionAhead(spine, band, seq) === 1) band = extendBand(spine, band, 1);
      expect([band.includes(seq + 1), band.includes(seq + 2), band.length <= 9]).toEqual([true, true, true]);
    }
  });
});
