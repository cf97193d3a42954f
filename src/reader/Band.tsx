// The band's markup: each chapter of the band in its slot, in band order.
import { Fragment, memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import type { Chapter as ChapterRecord, Footnote, VerseId } from '../client/records';
import type { BandDataState } from './band-data';
import { BookOpening, Chapter, ChapterEnd, ChapterFootnotes, Unreadable, type ReferenceFrom } from './Chapter';
import { firstPartOf, nextPartEnd } from './chapter-model';
import { FrameTurns } from './measure';
import type { CrossRefView, ReaderBook } from './source';
import { chapterAt, type Spine } from './spine';

export const PREPARING = 'Preparing the text…';

type Handles = { start: VerseId; end: VerseId; onDrag: (edge: 'start' | 'end', verseId: VerseId) => void } | null;

interface ReadableChapterProps {
  seq: number;
  book: ReaderBook;
  chapter: ChapterRecord;
  crossRefs: Map<number, CrossRefView[]> | undefined;
  name: string | null;
  handles: Handles;
  onFootnote: (footnote: Footnote, marker: HTMLElement) => void;
  onReference: (target: VerseId, from?: ReferenceFrom) => void;
  onStart: (seq: number) => void;
  /** How many blocks it shows as it mounts (undefined for all); the rest follow a part a turn. */
  start: number | undefined;
  turns: FrameTurns;
  /** More of a chapter has been laid out. */
  onMore: () => void;
}

/**
 * One readable chapter with its notes and end row; memoised, so the surface's own state never
 * re-renders scripture. One laid out in parts shows its first part as it mounts and a part more
 * in each turn the band gives it, below what is on the screen; its notes and end row come last.
 */
const ReadableChapter = memo(function ReadableChapter({ seq, book, chapter, crossRefs, name, handles, onFootnote, onReference, onStart, start, turns, onMore }: ReadableChapterProps) {
  const total = chapter.blocks.length;
  const [shown, setShown] = useState(() => Math.min(start ?? total, total));
  const partial = shown < total;
  // Rendered within its turn, so the part is laid out and drawn in the frame that gave the turn.
  useEffect(() => (partial ? turns.ask(seq, () => flushSync(() => setShown((n) => nextPartEnd(chapter, n)))) : undefined), [partial, shown, seq, chapter, turns]);
  const first = useRef(shown);
  useLayoutEffect(() => {
    if (shown !== first.current) onMore();
  }, [shown, onMore]);
  return (
    <Chapter book={book} chapter={chapter} crossRefs={crossRefs} onFootnote={onFootnote} onNavigate={onReference} handles={handles} shown={partial ? shown : undefined}>
      <ChapterFootnotes footnotes={chapter.footnotes} book={book} chapter={chapter.number} onNavigate={onReference} />
      <ChapterEnd start={{ label: name, go: () => onStart(seq) }} />
    </Chapter>
  );
}, sameButStart);

/** How a chapter starts counts only as it mounts: the band growing around it re-renders nothing. */
function sameButStart(a: ReadableChapterProps, b: ReadableChapterProps): boolean {
  for (const k of Object.keys(a) as (keyof ReadableChapterProps)[]) if (k !== 'start' && a[k] !== b[k]) return false;
  return true;
}

export interface BandProps {
  spine: Spine;
  band: readonly number[];
  data: BandDataState;
  /** The band has waited long enough to say it is preparing. */
  waited: boolean;
  handles: Handles;
  onFootnote: (footnote: Footnote, marker: HTMLElement) => void;
  onReference: (target: VerseId, from?: ReferenceFrom) => void;
  onStart: (seq: number) => void;
  /** Where the band's lone chapter is opened: the verse a landing waits for, or null for its start. */
  openedAt: VerseId | null;
  /** The lines of scripture the box shows at once. */
  screenLines: () => number;
  /** The landing pending, else the last one landed: the parts still to come give way to the frame it lands in. */
  landing: () => unknown;
  onMore: () => void;
}

/**
 * The band's chapters. A lone chapter shows the part its landing needs first; a chapter taken in
 * below the chapters already shown (the band growing as the reader reads on) comes a part a frame,
 * each below the one before, so no one frame lays out a whole chapter. Any other chapter (one
 * added above, or answered between two shown) goes in whole: the text kept still reads its height.
 */
export function Band({ spine, band, data, waited, handles, onFootnote, onReference, onStart, openedAt, screenLines, landing, onMore }: BandProps) {
  const { slots, crossRefs, names } = data;
  const anyPainted = band.some((s) => slots.has(s));
  const turns = useMemo(() => new FrameTurns(landing), [landing]);
  useEffect(() => () => turns.stop(), [turns]);
  // The readable chapters of the last commit: what a new chapter is above or below.
  const shownBefore = useRef<readonly number[]>([]);
  const readable = band.filter((s) => slots.get(s)?.result.status === 'ok');
  useLayoutEffect(() => {
    shownBefore.current = readable;
  });
  const before = shownBefore.current;
  const last = before.length === 0 ? -1 : Math.max(...before);
  // One chapter below starts in this frame, and only while no other waits for its parts.
  let startsNow = !turns.busy;
  const startOf = (seq: number, c: ChapterRecord): number | undefined => {
    if (band.length === 1) return firstPartOf(c, openedAt, screenLines());
    if (before.includes(seq) || last < 0 || seq < last) return undefined;
    const n = startsNow ? nextPartEnd(c, 0) : 0;
    startsNow = false;
    return n;
  };
  return band.map((seq, i) => {
    const { book, chapter } = chapterAt(spine, seq);
    const slot = slots.get(seq);
    let inner: ReactNode = null;
    if (!slot) inner = i === 0 && !anyPainted && waited ? <p className="qw-unreadable-reason">{PREPARING}</p> : null;
    else if (slot.result.status === 'ok') {
      const c = slot.result.value;
      const h = handles && c.blocks.some((b) => b.segments.some((s) => s.verseId !== null && s.verseId >= handles.start && s.verseId <= handles.end)) ? handles : null;
      inner = (
        <ReadableChapter
          seq={seq}
          book={book}
          chapter={c}
          crossRefs={crossRefs.get(seq)}
          name={names.get(seq) ?? null}
          handles={h}
          onFootnote={onFootnote}
          onReference={onReference}
          onStart={onStart}
          start={startOf(seq, c)}
          turns={turns}
          onMore={onMore}
        />
      );
    } else {
      inner = (
        <>
          <Unreadable label={`${book.refName} ${chapter}`} reason={slot.result.value.reason} />
          <ChapterEnd start={{ label: names.get(seq) ?? null, go: () => onStart(seq) }} />
        </>
      );
    }
    // Keyed by seq, so an extension at the top never remounts the chapters below it.
    return (
      <Fragment key={seq}>
        {chapter === 1 && slot ? <BookOpening book={book} /> : null}
        <div className="qw-slot" data-seq={seq}>
          {inner}
        </div>
      </Fragment>
    );
  });
}
