// The band's markup: each chapter of the band in its slot, in band order.
import { Fragment, memo, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Chapter as ChapterRecord, Footnote, VerseId } from '../client/records';
import type { BandDataState } from './band-data';
import { BookOpening, Chapter, ChapterEnd, ChapterFootnotes, Unreadable, type ReferenceFrom } from './Chapter';
import { firstPartOf, LATER_PART_BLOCKS } from './chapter-model';
import { afterFrames } from './measure';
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
  /** Where a chapter that came alone is opened (a verse, or null for its start); undefined in a band. */
  openedAt: VerseId | null | undefined;
  /** More of a long chapter has been laid out. */
  onMore: () => void;
}

/**
 * One readable chapter with its notes and end row; memoised, so the surface's own state never
 * re-renders scripture. A long chapter that came alone shows the part its landing needs first
 * and the rest in the frames after it, below what is on the screen.
 */
const ReadableChapter = memo(function ReadableChapter({ seq, book, chapter, crossRefs, name, handles, onFootnote, onReference, onStart, openedAt, onMore }: ReadableChapterProps) {
  const total = chapter.blocks.length;
  const [shown, setShown] = useState(() => (openedAt === undefined ? total : firstPartOf(chapter, openedAt)));
  const partial = shown < total;
  useEffect(() => (partial ? afterFrames(() => setShown((n) => Math.min(total, n + LATER_PART_BLOCKS)), 1) : undefined), [partial, shown, total]);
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
}, sameButOpening);

/** Where a chapter was opened counts only as it mounts: the band growing around it re-renders nothing. */
function sameButOpening(a: ReadableChapterProps, b: ReadableChapterProps): boolean {
  for (const k of Object.keys(a) as (keyof ReadableChapterProps)[]) if (k !== 'openedAt' && a[k] !== b[k]) return false;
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
  onMore: () => void;
}

export function Band({ spine, band, data, waited, handles, onFootnote, onReference, onStart, openedAt, onMore }: BandProps) {
  const { slots, crossRefs, names } = data;
  const anyPainted = band.some((s) => slots.has(s));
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
          openedAt={band.length === 1 ? openedAt : undefined}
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
