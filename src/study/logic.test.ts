import { describe, expect, it } from 'vitest';
import type { Highlight, NoteAnchor, NoteBody } from '../client';
import { restoreHighlightArgs } from '../shared/app-state';
import { bookIdOf, bookOf, chapterIdOf, chapterOf, notePackedId } from './ids';
import { displayable, noteTarget, noteText, undisplayableLabel } from './notes';
import { colourName, keyTitle, PALETTE_KEYS, tokenFor } from './palette';
import { placeToolbar, sidePlace, toolbarColumns, type PlaceInput } from './toolbar-place';

describe('verse ids', () => {
  it.each([
    [43003016, 43003000, 43000000, 43, 3],
    [1001001, 1001000, 1000000, 1, 1],
    [19119176, 19119000, 19000000, 19, 119],
    [66022000, 66022000, 66000000, 66, 22],
    [62000000, 62000000, 62000000, 62, 0],
  ])('%i', (v, chapter, book, b, c) => {
    expect([chapterIdOf(v), bookIdOf(v), bookOf(v), chapterOf(v)]).toEqual([chapter, book, b, c]);
  });
});

const verse = (verseId: number): NoteAnchor => ({ scope: 'verse', anchor: { verseId, quote: 'q', contentSha256: 'd', span: null } });

describe('notes', () => {
  it('packs places so that sorting gives reading order', () => {
    const anchors: NoteAnchor[] = [verse(43003016), { scope: 'chapter', book: 43, chapter: 3 }, verse(43001001), { scope: 'book', book: 43 }, { scope: 'chapter', book: 42, chapter: 24 }, verse(43003001)];
    const sorted = [...anchors].sort((a, b) => notePackedId(a) - notePackedId(b)).map(notePackedId);
    expect(sorted).toEqual([42024000, 43000000, 43001001, 43003000, 43003001, 43003016]);
  });

  it.each<[NoteAnchor, unknown]>([
    [verse(43003016), { scope: 'verse', verseId: 43003016 }],
    [{ scope: 'chapter', book: 43, chapter: 3 }, { scope: 'chapter', book: 43, chapter: 3 }],
    [{ scope: 'book', book: 8 }, { scope: 'book', book: 8 }],
  ])('targets a note at its own place', (anchor, target) => {
    expect(noteTarget(anchor)).toEqual(target);
  });

  it.each<[NoteBody, string | null, boolean, string]>([
    [{ kind: 'text', text: ' two\nlines ' }, ' two\nlines ', true, 'This note'],
    [{ kind: 'text', text: '' }, '', true, 'This note'],
    [{ kind: 'ink', data: [1, 2], mime: 'image/png' }, null, false, 'A handwritten note'],
    [{ kind: 'voice' } as unknown as NoteBody, null, false, 'This note'],
  ])('body rules for %j', (body, text, shown, label) => {
    expect([noteText(body), displayable(body), undisplayableLabel(body)]).toEqual([text, shown, label]);
  });
});

describe('colours', () => {
  it('come from the theme in its order, with tokens and names', () => {
    expect(PALETTE_KEYS).toEqual(['amber', 'sage', 'sky', 'rose']);
    expect(tokenFor('sky')).toEqual({ fill: '--zvo-highlight-sky', line: '--zvo-highlight-sky-line' });
    expect([colourName('rose'), colourName('plum'), keyTitle('amber')]).toEqual(['Rose', 'plum', 'Amber']);
  });

  it.each<[string, Highlight['anchor']['span'], unknown]>([
    ['a span', { startOffset: 4, endOffset: 19 }, { startOffset: 4, endOffset: 19 }],
    ['a whole verse', null, { startOffset: null, endOffset: null }],
  ])('restores %s under its own id and colour', (_, span, offsets) => {
    const h: Highlight = { id: 'h1', anchor: { verseId: 43003016, quote: 'q', contentSha256: 'd', span }, color: 'plum', updatedAt: 1, deleted: false, stale: false };
    expect(restoreHighlightArgs(h)).toEqual({ id: 'h1', startVerseId: 43003016, endVerseId: 43003016, color: 'plum', ...(offsets as object) });
  });
});

describe('placing the selection card', () => {
  const base: PlaceInput = {
    rect: { top: 300, left: 200, width: 300, height: 40 },
    shift: 0,
    drift: 0,
    ceiling: 56,
    windowWidth: 1000,
    windowHeight: 800,
    scroller: { left: 0, clientWidth: 1000 },
    columnRight: 900,
    natural: 400,
    cardHeight: 50,
    cardWidth: 300,
    headingAbove: false,
  };

  it.each<[string, Partial<PlaceInput>, unknown]>([
    ['above when there is room', {}, { offscreen: false, side: 'above', top: 242, left: 200, max: null }],
    ['below under a heading when it fits', { headingAbove: true }, { offscreen: false, side: 'below', top: 348, left: 200, max: null }],
    ['below when the bar leaves no room above', { rect: { top: 80, left: 200, width: 300, height: 40 } }, { offscreen: false, side: 'below', top: 128, left: 200, max: null }],
    ['with no bar, the window top is the ceiling', { ceiling: 0, rect: { top: 70, left: 200, width: 300, height: 40 } }, { offscreen: false, side: 'above', top: 12, left: 200, max: null }],
    ['below, kept inside the window at the bottom', { rect: { top: 30, left: 200, width: 300, height: 760 } }, { offscreen: false, side: 'below', top: 742, left: 200, max: null }],
    ['following the scroll', { shift: 100 }, { offscreen: false, side: 'above', top: 142, left: 200, max: null }],
    ['kept from the right edge', { rect: { top: 300, left: 900, width: 80, height: 20 } }, { offscreen: false, side: 'above', top: 242, left: 692, max: null }],
    ['unmeasured sizes', { cardHeight: null, cardWidth: null }, { offscreen: false, side: 'above', top: 244, left: 200, max: null }],
    ['in the margin when it is wide', { columnRight: 500 }, { offscreen: false, side: 'margin', top: 290, left: 512, max: 400 }],
    ['in a margin narrower than the card, capped', { columnRight: 700 }, { offscreen: false, side: 'margin', top: 290, left: 712, max: 276 }],
    ['hidden above the ceiling', { shift: 300 }, { offscreen: true }],
    ['hidden below the window', { shift: -520 }, { offscreen: true }],
  ])('%s', (_, change, expected) => {
    expect(placeToolbar({ ...base, ...change })).toEqual(expected);
  });

  it.each([
    [400, 500, 400],
    [400, 232, 232],
    [400, 231, null],
    [200, 200, 200],
    [200, 199, null],
    [0, 900, null],
    [300.7, 999, 300],
  ])('side place of natural %d in room %d', (natural, room, max) => {
    expect(sidePlace(natural, room)).toBe(max);
  });
});

describe('toolbarColumns', () => {
  it.each<[string, number, number, number, 1 | 2 | null]>([
    ['one row when everything fits', 860, 1008, 170, null],
    ['one row at exactly the width', 860, 860, 170, null],
    ['two even cells a row once it wraps', 1050, 1008, 170, 2],
    ['two cells need their gap and the card’s padding', 1050, 2 * 170 + 6 + 18, 170, 2],
    ['one column a pixel short of two cells', 1050, 2 * 170 + 6 + 17, 170, 1],
    ['one column in a narrow margin', 900, 240, 170, 1],
  ])('%s', (_, natural, available, cell, columns) => {
    expect(toolbarColumns(natural, available, cell)).toBe(columns);
  });
});

