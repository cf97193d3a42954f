// The band's marks: highlights and notes over the band's verse range, bookmarks all at once,
// read again on every change of annotations, and painted as attribute passes over the runs.
import { useEffect, useLayoutEffect, useState, type RefObject } from 'react';
import type { Chapter, Highlight, VerseId } from '../client/records';
import type { Slot } from './band-data';
import { verseIdsOf } from './chapter-model';
import { clearWordsOfChrist, notedVerses, paintHighlights, paintNotes, paintWordsOfChrist, type VerseMark } from './paint';
import type { ReaderSource } from './source';

const EMPTY_MARKS: ReadonlyMap<VerseId, VerseMark> = new Map();
const EMPTY_SET: ReadonlySet<VerseId> = new Set();

export function readableChapters(band: readonly number[], slots: ReadonlyMap<number, Slot>): Chapter[] {
  return band.map((s) => slots.get(s)?.result).flatMap((r) => (r?.status === 'ok' ? [r.value] : []));
}

/** The first and last verse of the band's readable chapters. */
export function verseRangeOf(chapters: readonly Chapter[]): [VerseId, VerseId] | null {
  let lo = Infinity;
  let hi = -Infinity;
  for (const c of chapters) {
    const ids = verseIdsOf(c);
    if (ids.length > 0) {
      lo = Math.min(lo, ids[0]!);
      hi = Math.max(hi, ids[ids.length - 1]!);
    }
  }
  return Number.isFinite(lo) ? [lo, hi] : null;
}

/** Reads and paints the marks; answers which verses carry a note or a bookmark (the cursor's name reads them). */
export function useBandMarks(
  source: ReaderSource,
  column: RefObject<HTMLElement | null>,
  band: readonly number[],
  slots: ReadonlyMap<number, Slot>,
  epoch: number,
  wordsOfChrist: boolean,
  /** Changes when more of a chapter already in the band is laid out. */
  laidOut = 0,
): { noted: ReadonlySet<VerseId>; bookmarked: ReadonlySet<VerseId> } {
  const [marks, setMarks] = useState<ReadonlyMap<VerseId, VerseMark>>(EMPTY_MARKS);
  const [noted, setNoted] = useState<ReadonlySet<VerseId>>(EMPTY_SET);
  const [bookmarked, setBookmarked] = useState<ReadonlySet<VerseId>>(EMPTY_SET);
  const chapters = readableChapters(band, slots);
  const range = verseRangeOf(chapters);
  const lo = range?.[0] ?? null;
  const hi = range?.[1] ?? null;

  useEffect(() => {
    if (lo === null || hi === null) return;
    let live = true;
    source.highlights?.(lo, hi).then(
      (list: Highlight[]) => {
        if (!live) return;
        const out = new Map<VerseId, VerseMark>();
        for (const h of list) if (!h.deleted) out.set(h.anchor.verseId, { color: h.color, span: h.anchor.span, stale: h.stale });
        setMarks(out.size === 0 ? EMPTY_MARKS : out);
      },
      () => console.error('ostrane: the highlights for this band could not be read'),
    );
    source.notes?.(lo, hi).then(
      (list) => {
        if (!live) return;
        const set = notedVerses(list);
        setNoted(set.size === 0 ? EMPTY_SET : set);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [source, lo, hi, epoch]);

  useEffect(() => {
    let live = true;
    source.listBookmarks?.().then(
      (list) => {
        if (!live) return;
        const set = new Set(list.filter((b) => !b.deleted).map((b) => b.verseId));
        setBookmarked(set.size === 0 ? EMPTY_SET : set);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [source, epoch]);

  useLayoutEffect(() => {
    if (column.current) paintHighlights(column.current, marks);
  }, [column, marks, slots, band, laidOut]);
  useLayoutEffect(() => {
    if (column.current) paintNotes(column.current, noted, bookmarked);
  }, [column, noted, bookmarked, slots, band, laidOut]);
  useLayoutEffect(() => {
    const col = column.current;
    if (!col) return;
    if (!wordsOfChrist) {
      clearWordsOfChrist();
      return;
    }
    paintWordsOfChrist(col, readableChapters(band, slots));
  }, [column, wordsOfChrist, slots, band, laidOut]);
  useEffect(() => () => clearWordsOfChrist(), []);
  return { noted, bookmarked };
}
