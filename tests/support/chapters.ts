// The captured chapters (see capture-chapters.mjs) and a few hand-made ones, typed.
import type { BookSummary, Chapter, ChapterResult, HeadingRef, OutlineEntry } from '../../src/client/records';
import captured from './chapters.json';

interface Captured {
  books: BookSummary[];
  chapters: Record<string, ChapterResult>;
  crossRefs: Record<string, HeadingRef[]>;
  names: Record<string, string | null>;
  outlines: Record<string, OutlineEntry[]>;
}

export const fixtures = captured as unknown as Captured;

export function chapterFixture(book: number, chapter: number): Chapter {
  const r = fixtures.chapters[`${book}:${chapter}`];
  if (r === undefined || r.status !== 'ok') throw new Error(`no fixture for ${book}:${chapter}`);
  return r.value;
}

const seg = (verseId: number | null, text: string, verseOffset = 0, marker = false) => ({
  verseId,
  marker,
  anchor: marker,
  text,
  verseOffset,
  wj: [],
});

function handMade(book: number, number: number, verses: [number, string][], omitted: number[] = []): Chapter {
  const base = book * 1_000_000 + number * 1_000;
  return {
    book,
    number,
    blocks: [
      {
        id: base,
        ord: 0,
        kind: 'p',
        poetryLevel: null,
        refrain: false,
        declarative: false,
        superscription: false,
        segments: verses.flatMap(([v, t]) => [seg(base + v, '', 0, true), seg(base + v, t)]),
      },
    ],
    footnotes: [],
    omitted,
  };
}

/** A verse with a character outside the Basic Multilingual Plane before more words. */
export const NON_BMP = handMade(64, 1, [
  [1, 'The elder, 𝔊 to the beloved Gaius.'],
  [2, 'Beloved, I pray that you may prosper.'],
]);

/** A verse whose text carries markup: the run model refuses it. */
export const ANGLE = handMade(64, 1, [[1, 'The elder <b>to</b> Gaius.']]);

/** Verse 1 is omitted, so its line has no preceding verse and goes after the last block. */
export const OMITTED_FIRST = handMade(65, 1, [
  [2, 'Mercy, peace, and love be multiplied to you.'],
  [3, 'Beloved, although I made every effort.'],
], [1]);
