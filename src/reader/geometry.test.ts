import { describe, expect, it } from 'vitest';
import { charactersPerLine, justifyAllowed, nearMiss, poetBand, readPlaces, scrollTopForLine, swipeDirection, wholeStep } from './geometry';
import { READER_DEFAULTS, readerPrefs, surfaceAttributes } from './prefs';

describe('readPlaces', () => {
  const runs = [
    { verseId: 1, top: 0, bottom: 30 },
    { verseId: 2, top: 30, bottom: 60 },
    { verseId: 2, top: 60, bottom: 90 },
    { verseId: 3, top: 80, bottom: 120 },
    { verseId: 4, top: 200, bottom: 230 },
  ];
  it.each<[string, number, number, { verseId: number; offset: number } | null, number | null]>([
    ['at offset 0 the first verse', 0, 300, { verseId: 1, offset: 0 }, 1],
    ['the anchor line nears the top early', 30, 300, { verseId: 2, offset: 0.5 }, 2],
    ['a shared line goes to the verse beginning nearer', 40, 300, { verseId: 3, offset: 0 }, 2],
    ['a gap takes the first span below', 70, 300, { verseId: 4, offset: 0 }, 3],
    ['nothing below gives no position', 300, 300, null, null],
  ])('%s', (_, offset, height, position, top) => {
    expect(readPlaces(runs, offset, height, 0)).toEqual({ position, topVerse: top });
  });

  it.each<[number, number, number]>([
    [600, 300, 500],
    [200, 300, 100],
    [0, 300, 0],
  ])('scrollTopForLine(%d, %d) = %d and reads back the line', (line, height, offset) => {
    expect(scrollTopForLine(line, height)).toBe(offset);
    expect(offset + Math.min(offset, height / 3)).toBe(line);
  });
});

describe('wholeStep', () => {
  // [content moved above the place, spacer before, scroll step, spacer after]
  it.each<[number, number, number, number]>([
    [27, 0, 27, 0],
    [27, 0.5, 27, 0.5],
    [26.75, 0, 27, 0.25],
    [26.75, 0.5, 27, 0.75],
    [26.75, 0.75, 26, 0],
    [27.25, 0, 28, 0.75],
    [0.25, 0, 1, 0.75],
    [0.25, 0.75, 0, 0.5],
    [-26.75, 0, -26, 0.75],
    [-26.75, 0.5, -27, 0.25],
    [-0.5, 0.25, 0, 0.75],
    [-0.5, 0.75, -1, 0.25],
  ])('content moved %d with the spacer at %d: a scroll of %d, the spacer at %d', (delta, before, step, after) => {
    const r = wholeStep(delta, before);
    expect(r).toEqual({ step, spacer: after });
    // The scroll moves exactly as far as the content before the place now moved.
    expect(delta + r.spacer - before).toBeCloseTo(r.step, 9);
    expect(Number.isInteger(r.step) && r.spacer >= 0 && r.spacer < 1).toBe(true);
  });
});

describe('gestures', () => {
  it.each<[number, number, number, number]>([
    [-70, 30, 400, 1],
    [70, 30, 400, -1],
    [-70, 45, 400, 0],
    [-63, 0, 100, 0],
    [-70, 0, 601, 0],
  ])('a swipe of %d × %d in %d ms turns %d', (dx, dy, ms, turn) => {
    expect(swipeDirection(dx, dy, ms)).toBe(turn);
  });

  it('takes a near miss within 44 px across and 12 down, nearest by across + 4 × down', () => {
    const boxes = [
      { left: 0, right: 300, top: 0, bottom: 20 },
      { left: 0, right: 200, top: 20, bottom: 40 },
    ];
    expect(nearMiss(boxes, 230, 30)).toBe(1);
    expect(nearMiss(boxes, 320, 22)).toBe(0);
    expect(nearMiss(boxes, 260, 30)).toBe(0);
    expect(nearMiss(boxes, 360, 30)).toBeNull();
    expect(nearMiss(boxes, 100, 53)).toBeNull();
  });
});

describe('characters per line', () => {
  it.each<[number, number, string, boolean]>([
    [600, 18, 'wide', true],
    [320, 18, 'narrow', false],
    [0, 18, 'tight', false],
    [600, Number.NaN, 'tight', false],
  ])('%d px at %d px is %s', (width, size, band, justify) => {
    const count = charactersPerLine(width, size);
    expect([poetBand(count), justifyAllowed(count)]).toEqual([band, justify]);
  });
});

describe('surfaceAttributes', () => {
  const wide = { band: 'wide' as const, justify: true };
  it('stamps the defaults of Study', () => {
    expect(surfaceAttributes(readerPrefs({}), wide, false)).toEqual({
      'data-presentation': 'study',
      'data-measure': 'book',
      'data-leading': 'book',
      'data-justify': 'off',
      'data-numerals': 'on',
      'data-headings': 'on',
      'data-poet-band': 'wide',
      'data-focus': 'false',
      'data-chapter-notes': 'on',
    });
  });

  it.each<[string, Record<string, unknown>, boolean, Record<string, string>]>([
    ['Read justifies when allowed', { 'read.presentation': 'read' }, true, { 'data-justify': 'on' }],
    ['Read does not justify a narrow column', { 'read.presentation': 'read' }, false, { 'data-justify': 'off' }],
    ['Read hides numbers when asked', { 'read.presentation': 'read', 'read.verseNumbers': false }, true, { 'data-numerals': 'off' }],
    ['Study keeps numbers whatever the switch says', { 'read.verseNumbers': false }, true, { 'data-numerals': 'on' }],
    ['chapter notes follow their switch in either presentation', { 'read.chapterEndFootnotes': false }, true, { 'data-chapter-notes': 'off' }],
    ['a stored value of the wrong type keeps its default', { 'read.measure': 3 }, true, { 'data-measure': READER_DEFAULTS['read.measure'] }],
  ])('%s', (_, stored, justify, expected) => {
    expect(surfaceAttributes(readerPrefs(stored), { band: 'wide', justify }, false)).toMatchObject(expected);
  });
});
