import { describe, expect, it } from 'vitest';
import { projectSpan, scalarIndexOfUtf16, scalarLength, utf16IndexOfScalar } from './offsets';

describe('scalar and UTF-16 offsets', () => {
  const text = 'a𝔊b𝔊';
  it.each<[number, number]>([
    [0, 0],
    [1, 1],
    [2, 3],
    [3, 4],
    [4, 6],
    [9, 6],
  ])('scalar %d is UTF-16 index %d', (n, i) => {
    expect(utf16IndexOfScalar(text, n)).toBe(i);
  });

  it('counts back and refuses an index inside a surrogate pair', () => {
    expect(scalarLength(text)).toBe(4);
    expect([0, 1, 3, 4, 6].map((i) => scalarIndexOfUtf16(text, i))).toEqual([0, 1, 2, 3, 4]);
    expect(() => scalarIndexOfUtf16(text, 2)).toThrow('UTF-16 index 2 is inside a surrogate pair');
    expect(() => scalarIndexOfUtf16(text, 5)).toThrow('UTF-16 index 5 is inside a surrogate pair');
  });
});

describe('projectSpan', () => {
  const segments = [
    { verseId: 9, text: '', verseOffset: 0 },
    { verseId: 9, text: 'abcdef', verseOffset: 0 },
    { verseId: 8, text: 'zzzzzzzzzz', verseOffset: 0 },
    { verseId: 9, text: 'ghijklmnop', verseOffset: 7 },
  ];
  it.each<[string, { startOffset: number; endOffset: number }, unknown]>([
    [
      '[5, 9) over two segments; the join belongs to none',
      { startOffset: 5, endOffset: 9 },
      [
        { index: 1, span: { startOffset: 5, endOffset: 6 } },
        { index: 3, span: { startOffset: 0, endOffset: 2 } },
      ],
    ],
    ['the join alone', { startOffset: 6, endOffset: 7 }, []],
    ['a fractional start', { startOffset: 2.5, endOffset: 4 }, []],
    ['a negative start', { startOffset: -1, endOffset: 4 }, []],
    ['an empty span', { startOffset: 3, endOffset: 3 }, []],
    ['past every segment', { startOffset: 40, endOffset: 44 }, []],
  ])('%s', (_, span, pieces) => {
    expect(projectSpan(segments, 9, span)).toEqual(pieces);
  });

  it('counts a non-BMP character as one', () => {
    expect(projectSpan([{ verseId: 1, text: 'x𝔊y', verseOffset: 4 }], 1, { startOffset: 5, endOffset: 6 })).toEqual([
      { index: 0, span: { startOffset: 1, endOffset: 2 } },
    ]);
  });
});
