import { createPortal } from 'react-dom';
import {
  Fragment,
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type MutableRefObject,
  type ReactNode,
} from 'react';
import type { Chapter as ChapterRecord, Footnote, Highlight, VerseId } from '../client/records';
import type { ReaderController, ReaderSelection, VerseCard } from '../frame/seams';
import { Chapter, BookOpening, ChapterEnd, ChapterFootnotes, FootnoteBody, Unreadable, type ReferenceFrom } from './Chapter';
import { verseIdsOf } from './chapter-model';
import { passageWithLayout, referencedCopyText } from './copy';
import {
  charactersPerLine,
  justifyAllowed,
  nearMiss,
  poetBand,
  readPlaces,
  scrollTopForLine,
  swipeDirection,
  TAP_MOVE_PX,
  type RunBox,
} from './geometry';
import { BandData, type Slot } from './band-data';
import { ReaderModel } from './model';
import { NotePopoverOrSheet, PassagePreview, presentationFor } from './NoteDialog';
import {
  clearWordsOfChrist,
  marginMarkAt,
  notedVerses,
  paintHighlights,
  paintNotes,
  paintSpans,
  paintWordsOfChrist,
  selectionArgsOf,
  washVerse,
  type VerseMark,
} from './paint';
import { surfaceAttributes, type MeasureVerdict, type ReaderPrefs } from './prefs';
import type { CrossRefView, ReaderBook, ReaderSource } from './source';
import { chapterAt, cursorRange, extendBand, seqOfVerse, type CursorState, type Place } from './spine';

export { CANON_END_NOTICE, CANON_START_NOTICE, SOURCE_ANSWER_CEILING_MS, WAITING_SAID_AFTER_MS } from './model';
/** The mark set once per page when the first chapter paints, for the cold-start measurement. */
export const FIRST_CHAPTER_MARK = 'ostrane:first-chapter';

const WRITTEN_FROM_MS = 500;
const KEEP_TRIES = 12;
const SAY_EVERY_MS = 150;
const SETTLE_MS = 500;
const FIRST_POSITION_FRAMES = 60;

export type ReaderPosition = Place;

export interface ChapterProgressView {
  reference: string;
  verse: number;
  verses: number;
}

export interface ReaderSurfaceProps {
  source: ReaderSource;
  prefs: ReaderPrefs;
  layout: { columns: number; hover: boolean; coarse: boolean };
  focus?: boolean;
  position?: ReaderPosition | null;
  barsAway?: boolean;
  highlightColor?: string;
  controllerRef?: ((c: ReaderController | null) => void) | MutableRefObject<ReaderController | null>;
  onPositionChange?: (position: ReaderPosition, shownVerse: VerseId | null) => void;
  onChapterProgress?: (view: ChapterProgressView | null) => void;
  onFootnote?: (footnote: Footnote, marker: HTMLElement) => void;
  onNavigate?: (verseId: VerseId) => void;
  onSelectionChange?: (range: [VerseId, VerseId] | null) => void;
  onOpenVerseSheet?: (verseId: VerseId, options?: { compose?: boolean; at?: 'note' }) => void;
  onAnnotationProblem?: (message: string) => void;
  onAnnouncement?: (message: string, undo?: () => Promise<unknown> | void) => void;
  onNotice?: (message: string) => void;
  onHistoryDepth?: (depth: number) => void;
  onTextSelection?: (selection: ReaderSelection | null) => void;
  onVerseCard?: (card: VerseCard | null) => void;
  onToggleChrome?: () => void;
}

type OpenNote =
  | { kind: 'footnote'; footnote: Footnote; marker: HTMLElement }
  | { kind: 'passage'; target: VerseId; end: VerseId | null; label: string; anchor: HTMLElement };

interface Kept {
  verseId: VerseId;
  gap: number;
  tries: number;
}

const EMPTY_MARKS: ReadonlyMap<VerseId, VerseMark> = new Map();
const EMPTY_SET: ReadonlySet<VerseId> = new Set();

function firstRun(column: ParentNode, verseId: VerseId): HTMLElement | null {
  return column.querySelector<HTMLElement>(`.qw-v[data-v="${verseId}"]`);
}

function verseRect(column: ParentNode, verseId: VerseId): DOMRect | null {
  let top = Infinity;
  let left = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const r of Array.from(column.querySelectorAll<HTMLElement>(`.qw-v[data-v="${verseId}"]`))) {
    if (!r.textContent) continue;
    for (const b of Array.from(r.getClientRects())) {
      top = Math.min(top, b.top);
      left = Math.min(left, b.left);
      right = Math.max(right, b.right);
      bottom = Math.max(bottom, b.bottom);
    }
  }
  return Number.isFinite(top) ? new DOMRect(left, top, right - left, bottom - top) : null;
}

interface ReadableChapterProps {
  seq: number;
  book: ReaderBook;
  chapter: ChapterRecord;
  crossRefs: Map<number, CrossRefView[]> | undefined;
  name: string | null;
  handles: { start: VerseId; end: VerseId; onDrag: (edge: 'start' | 'end', verseId: VerseId) => void } | null;
  onFootnote: (footnote: Footnote, marker: HTMLElement) => void;
  onReference: (target: VerseId, from?: ReferenceFrom) => void;
  onStart: (seq: number) => void;
}

/** One readable chapter with its notes and end row; memoised, so the surface's own state never re-renders scripture. */
const ReadableChapter = memo(function ReadableChapter({ seq, book, chapter, crossRefs, name, handles, onFootnote, onReference, onStart }: ReadableChapterProps) {
  return (
    <Chapter book={book} chapter={chapter} crossRefs={crossRefs} onFootnote={onFootnote} onNavigate={onReference} handles={handles}>
      <ChapterFootnotes footnotes={chapter.footnotes} book={book} chapter={chapter.number} onNavigate={onReference} />
      <ChapterEnd start={{ label: name, go: () => onStart(seq) }} />
    </Chapter>
  );
});

export function ReaderSurface(props: ReaderSurfaceProps) {
  const { source, prefs, layout, focus = false, barsAway = false } = props;
  const events = useRef(props);
  events.current = props;

  const boxRef = useRef<HTMLDivElement>(null);
  const columnRef = useRef<HTMLDivElement>(null);

  // One model and one band store per source; the components render what they hold.
  const model = useMemo(() => new ReaderModel(source, props.highlightColor ?? 'amber'), [source]);
  const data = useMemo(() => new BandData(source), [source]);
  const { spine, openError, waited, band, rebased, positionError, cursor, epoch } = useSyncExternalStore(model.subscribe, model.getState);
  const { slots, crossRefs, names } = useSyncExternalStore(data.subscribe, data.getSnapshot);
  useLayoutEffect(() => {
    model.events = events.current;
  });
  const [note, setNote] = useState<OpenNote | null>(null);
  const [marks, setMarks] = useState<ReadonlyMap<VerseId, VerseMark>>(EMPTY_MARKS);
  const [noted, setNoted] = useState<ReadonlySet<VerseId>>(EMPTY_SET);
  const [bookmarked, setBookmarked] = useState<ReadonlySet<VerseId>>(EMPTY_SET);
  const [measured, setMeasured] = useState<MeasureVerdict>({ band: 'wide', justify: true });

  const seenRebase = useRef(0);
  const landedAtRef = useRef<{ offset: number; position: Place } | null>(null);
  const keptRef = useRef<Kept | null>(null);
  const writtenFromRef = useRef<{ offset: number; at: number }[]>([]);
  const anchorRef = useRef<{ seq: number; top: number } | null>(null);
  const seedRef = useRef(false);
  const seedingRef = useRef(false);
  const lastOffsetRef = useRef(0);
  const publishedRef = useRef<{ verseId: VerseId; shown: VerseId | null; at: number } | null>(null);
  const shownRef = useRef<VerseId | null>(null);
  const washRef = useRef<(() => void) | null>(null);
  const settleRef = useRef<ReturnType<typeof setTimeout> | null>(null);
  const extendingRef = useRef(false);
  const firstPaintedRef = useRef(false);
  const copyCacheRef = useRef<{ key: string; text: string } | null>(null);
  const pressRef = useRef<{ x: number; y: number; t: number; touch: boolean; turned: boolean } | null>(null);
  const focusTopRef = useRef<{ focus: boolean; top: number | null }>({ focus, top: null });

  useEffect(() => {
    if (props.highlightColor) model.color = props.highlightColor;
  }, [model, props.highlightColor]);

  const setCursor = (c: CursorState) => model.setCursor(c);
  const commitBand = (next: readonly number[]) => model.setBand(next);

  const writtenFrom = (offset: number) => {
    const now = performance.now();
    writtenFromRef.current = [...writtenFromRef.current.filter((w) => now - w.at < WRITTEN_FROM_MS), { offset, at: now }].slice(-4);
  };

  const boxInset = (): number => {
    const box = boxRef.current;
    // The controller keeps the functions of its first render, so the live props come through events.
    if (!box || events.current.focus || events.current.barsAway) return 0;
    const pad = Number.parseFloat(getComputedStyle(box).paddingTop);
    return Number.isFinite(pad) ? pad : 0;
  };

  const progressOf = (p: Place | null): ChapterProgressView | null => {
    const sp = model.spine;
    if (!p || !sp) return null;
    let seq: number;
    try {
      seq = seqOfVerse(sp, p.verseId);
    } catch {
      return null;
    }
    const slot = data.getSnapshot().slots.get(seq);
    if (!slot || slot.result.status !== 'ok') return null;
    const ids = verseIdsOf(slot.result.value);
    const i = ids.indexOf(p.verseId);
    if (i < 0) return null;
    const { book, chapter } = chapterAt(sp, seq);
    return { reference: `${book.refName} ${chapter}`, verse: i + p.offset, verses: ids.length };
  };

  const publish = (p: Place, shown: VerseId | null) => {
    publishedRef.current = { verseId: p.verseId, shown, at: performance.now() };
    events.current.onChapterProgress?.(progressOf(p));
    model.shown = shown;
    model.publish(p);
  };

  const runBoxes = (): RunBox[] => {
    const box = boxRef.current;
    const col = columnRef.current;
    if (!box || !col) return [];
    const b = box.getBoundingClientRect();
    const out: RunBox[] = [];
    for (const slot of Array.from(col.querySelectorAll<HTMLElement>('.qw-slot'))) {
      const s = slot.getBoundingClientRect();
      if (s.height === 0 || s.bottom < b.top - b.height || s.top > b.bottom + b.height) continue;
      for (const run of Array.from(slot.querySelectorAll<HTMLElement>('.qw-v'))) {
        const r = run.getBoundingClientRect();
        if (r.height === 0) continue;
        out.push({ verseId: Number(run.getAttribute('data-v')), top: r.top - b.top + box.scrollTop, bottom: r.bottom - b.top + box.scrollTop });
      }
    }
    return out;
  };

  const readPlacesNow = () => {
    const box = boxRef.current;
    if (!box) return { position: null, topVerse: null };
    return readPlaces(runBoxes(), box.scrollTop, box.clientHeight, boxInset());
  };

  const contentTop = (el: Element): number => {
    const box = boxRef.current!;
    return el.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
  };

  const scrollTo = (offset: number) => {
    const box = boxRef.current;
    if (!box) return;
    writtenFrom(box.scrollTop);
    box.scrollTop = Math.max(0, offset);
  };

  const letGo = () => {
    keptRef.current = null;
  };

  const keepLanding = () => {
    const kept = keptRef.current;
    const box = boxRef.current;
    const col = columnRef.current;
    if (!kept || !box || !col) return;
    const run = firstRun(col, kept.verseId);
    if (!run) {
      letGo();
      return;
    }
    const diff = run.getBoundingClientRect().top - box.getBoundingClientRect().top - kept.gap;
    if (Math.abs(diff) < 1) return;
    const target = Math.min(Math.max(0, box.scrollTop + diff), Math.max(0, box.scrollHeight - box.clientHeight));
    if (Math.abs(target - box.scrollTop) < 1) return;
    kept.tries += 1;
    if (kept.tries > KEEP_TRIES) {
      letGo();
      return;
    }
    scrollTo(target);
    if (landedAtRef.current) landedAtRef.current.offset = box.scrollTop;
  };

  const recordLanding = (verseId: VerseId, offset: number) => {
    const box = boxRef.current!;
    const col = columnRef.current!;
    const run = firstRun(col, verseId)!;
    const position = { verseId, offset };
    keptRef.current = { verseId, gap: run.getBoundingClientRect().top - box.getBoundingClientRect().top, tries: 0 };
    landedAtRef.current = { offset: box.scrollTop, position };
    // While the landing stands, the landed verse is the one shown.
    shownRef.current = verseId;
    model.landed = verseId;
    seedRef.current = true;
    seedingRef.current = true;
    lastOffsetRef.current = box.scrollTop;
    publish(position, verseId);
  };

  const scrollTargetFor = (run: HTMLElement): Element => {
    const p = run.closest('.qw-p') ?? run;
    let target: Element = p;
    for (let prev = p.previousElementSibling; prev; prev = prev.previousElementSibling) {
      if (prev.matches('.qw-cross, .qw-hdg, .qw-label')) target = prev;
      else break;
    }
    return target;
  };

  const land = () => {
    const pending = model.pending;
    const box = boxRef.current;
    const col = columnRef.current;
    const sp = model.spine;
    if (!pending || !box || !col || !sp) return;
    washRef.current?.();
    washRef.current = null;
    const run = firstRun(col, pending.verseId);
    if (run) {
      model.pending = null;
      const h = box.clientHeight;
      const runs = col.querySelectorAll('.qw-v');
      const chapterEl = run.closest('.qw-chapter');
      const isFirstInChapter = chapterEl?.querySelector('.qw-v') === run;
      if (runs[0] === run && pending.offset === undefined && box.scrollTop === 0) {
        // the chapter opens the band; stay at the top
      } else if (pending.offset === 0 && isFirstInChapter && chapterEl) {
        const slot = chapterEl.closest('.qw-slot');
        const opening = slot?.previousElementSibling?.matches('.qw-book') ? slot.previousElementSibling : null;
        scrollTo(contentTop(opening ?? chapterEl) - boxInset());
      } else if (pending.offset !== undefined) {
        const r = verseRect(col, pending.verseId) ?? run.getBoundingClientRect();
        const top = r.top - box.getBoundingClientRect().top + box.scrollTop;
        scrollTo(scrollTopForLine(top + pending.offset * r.height, h));
      } else {
        scrollTo(scrollTopForLine(contentTop(scrollTargetFor(run)), h));
      }
      recordLanding(pending.verseId, pending.offset ?? 0);
      if (pending.wash) washRef.current = washVerse(col, pending.verseId);
      return;
    }
    let seq: number;
    try {
      seq = seqOfVerse(sp, pending.verseId);
    } catch {
      model.pending = null;
      return;
    }
    const slot = data.getSnapshot().slots.get(seq);
    if (!slot || slot.timedOut) return;
    model.pending = null;
    let lower: HTMLElement | null = null;
    for (const r of Array.from(col.querySelectorAll<HTMLElement>('.qw-v'))) if (Number(r.getAttribute('data-v')) < pending.verseId) lower = r;
    if (!lower) return;
    const v = Number(lower.getAttribute('data-v'));
    const lr = verseRect(col, v) ?? lower.getBoundingClientRect();
    scrollTo(scrollTopForLine(lr.top - box.getBoundingClientRect().top + box.scrollTop, box.clientHeight));
    recordLanding(v, 0);
    if (pending.wash) washRef.current = washVerse(col, v);
  };

  const goToSeq = (target: number, direction: -1 | 1) => model.goToSeq(target, direction);

  const verseOrder = (): VerseId[] => {
    const col = columnRef.current;
    if (!col) return [];
    const seen = new Set<VerseId>();
    for (const r of Array.from(col.querySelectorAll('.qw-v'))) seen.add(Number(r.getAttribute('data-v')));
    return [...seen];
  };

  const clearCursor = () => model.clearCursor();

  // The page-side half of the controller: what the model asks of the mounted view.
  model.view = {
    land: () => land(),
    verseOrder,
    offscreen: (v) => {
      const col = columnRef.current;
      const box = boxRef.current;
      if (!col || !box) return false;
      const r = verseRect(col, v);
      const b = box.getBoundingClientRect();
      return r !== null && (r.top < b.top || r.bottom > b.bottom);
    },
    page: (direction) => {
      const box = boxRef.current;
      const col = columnRef.current;
      if (!box) return;
      const lh = col ? Number.parseFloat(getComputedStyle(col).lineHeight) : Number.NaN;
      letGo();
      box.scrollTop += direction * Math.max(0, box.clientHeight - (Number.isFinite(lh) ? lh : 24));
    },
    holdPlace: () => {
      const box = boxRef.current;
      const col = columnRef.current;
      if (!box || !col) return;
      const b = box.getBoundingClientRect();
      const inset = boxInset();
      const seen = new Set<string>();
      for (const r of Array.from(col.querySelectorAll<HTMLElement>('.qw-v'))) {
        if (!r.textContent) continue;
        // Only a verse's first line counts: one that began above the inset is not held by its later lines.
        const id = r.getAttribute('data-v') ?? '';
        if (seen.has(id)) continue;
        seen.add(id);
        const top = r.getBoundingClientRect().top - b.top;
        if (top < inset) continue;
        const v = Number(id);
        const head = firstRun(col, v)!;
        const position = model.position ?? { verseId: v, offset: 0 };
        keptRef.current = { verseId: v, gap: head.getBoundingClientRect().top - b.top, tries: 0 };
        landedAtRef.current = { offset: box.scrollTop, position };
        return;
      }
    },
    paintSpans: (spans) => {
      const col = columnRef.current;
      if (col) paintSpans(col, spans);
    },
  };
  const controller = model.controller;

  // Publish the controller from mount, independent of the spine.
  useLayoutEffect(() => {
    const sink = events.current.controllerRef;
    if (typeof sink === 'function') sink(controller);
    else if (sink) sink.current = controller;
    return () => {
      if (typeof sink === 'function') sink(null);
      else if (sink && sink.current === controller) sink.current = null;
    };
  }, [controller]);

  // Opening: the model asks for the book list; the opening position is read once per source.
  useEffect(() => {
    model.open(props.position ?? null);
    return () => model.dispose();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [model]);

  // Fetching the band: one round per band change.
  useEffect(() => {
    if (spine && band.length > 0) data.sync(spine, band);
  }, [data, band, spine]);
  useEffect(() => () => data.dispose(), [data]);

  // Marks of the band: highlights and notes over its verse range, bookmarks all at once.
  const readable = band.map((s) => slots.get(s)).filter((s): s is Slot & { result: { status: 'ok' } } => s?.result.status === 'ok');
  let lo = Infinity;
  let hi = -Infinity;
  for (const s of readable) {
    const ids = verseIdsOf(s.result.value);
    if (ids.length > 0) {
      lo = Math.min(lo, ids[0]!);
      hi = Math.max(hi, ids[ids.length - 1]!);
    }
  }
  const rangeLo = Number.isFinite(lo) ? lo : null;
  const rangeHi = Number.isFinite(hi) ? hi : null;

  useEffect(() => source.onAnnotationsChanged?.(model.bump), [source, model]);

  useEffect(() => {
    if (rangeLo === null || rangeHi === null) return;
    let live = true;
    source.highlights?.(rangeLo, rangeHi).then(
      (list: Highlight[]) => {
        if (!live) return;
        const out = new Map<VerseId, VerseMark>();
        for (const h of list) if (!h.deleted) out.set(h.anchor.verseId, { color: h.color, span: h.anchor.span, stale: h.stale });
        setMarks(out.size === 0 ? EMPTY_MARKS : out);
      },
      () => console.error('ostrane: the highlights for this band could not be read'),
    );
    source.notes?.(rangeLo, rangeHi).then(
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
  }, [source, rangeLo, rangeHi, epoch]);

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

  // Focus mode: read the box's top during the render that carries the change.
  if (focusTopRef.current.focus !== focus) {
    focusTopRef.current = { focus, top: boxRef.current?.getBoundingClientRect().top ?? null };
  }
  useLayoutEffect(() => {
    const before = focusTopRef.current.top;
    const box = boxRef.current;
    if (before === null || !box) return;
    focusTopRef.current.top = null;
    const delta = box.getBoundingClientRect().top - before;
    if (delta !== 0) {
      writtenFrom(box.scrollTop);
      box.scrollTop += delta;
    }
    letGo();
  }, [focus]);

  // 5-8, 15-16: after every commit keep the reader still, then land.
  useLayoutEffect(() => {
    const box = boxRef.current;
    const col = columnRef.current;
    if (!box || !col) return;
    if (seenRebase.current !== rebased) {
      seenRebase.current = rebased;
      anchorRef.current = null;
      landedAtRef.current = null;
      keptRef.current = null;
      lastOffsetRef.current = 0;
      scrollTo(0);
    } else if (anchorRef.current) {
      const slot = col.querySelector(`.qw-slot[data-seq="${anchorRef.current.seq}"]`);
      if (slot) {
        const delta = contentTop(slot) - anchorRef.current.top;
        if (Math.abs(delta) >= 0.5) {
          const from = Math.max(box.scrollTop, lastOffsetRef.current);
          scrollTo(from + delta);
          lastOffsetRef.current = box.scrollTop;
          if (landedAtRef.current) landedAtRef.current.offset = box.scrollTop;
        }
      }
    }
    keepLanding();
    const b = box.getBoundingClientRect();
    let anchor: { seq: number; top: number } | null = null;
    let lastWithHeight: { seq: number; top: number } | null = null;
    for (const slot of Array.from(col.querySelectorAll<HTMLElement>('.qw-slot'))) {
      const r = slot.getBoundingClientRect();
      if (r.height === 0) continue;
      const rec = { seq: Number(slot.getAttribute('data-seq')), top: r.top - b.top + box.scrollTop };
      lastWithHeight = rec;
      if (r.bottom > b.top) {
        anchor = rec;
        break;
      }
    }
    anchorRef.current = anchor ?? lastWithHeight;
    if (model.pending) land();
    const all = model.band.length > 0 && model.band.every((s) => data.getSnapshot().slots.has(s));
    if (all) {
      extendingRef.current = false;
      if (seedRef.current) {
        seedRef.current = false;
        const first = model.band[0]!;
        if (box.scrollTop < box.clientHeight && first > 0 && model.spine) commitBand(extendBand(model.spine, model.band, -1));
      } else {
        seedingRef.current = false;
      }
    }
  });

  // 15. The first position, once the first chapter has painted.
  const anyReadable = readable.length > 0;
  useEffect(() => {
    if (!anyReadable || firstPaintedRef.current) return;
    firstPaintedRef.current = true;
    if (performance.getEntriesByName(FIRST_CHAPTER_MARK).length === 0) performance.mark(FIRST_CHAPTER_MARK);
    let frames = 0;
    let id = 0;
    const tryOnce = () => {
      const landed = landedAtRef.current;
      if (landed) {
        publish(landed.position, landed.position.verseId);
        return;
      }
      const { position, topVerse } = readPlacesNow();
      if (position) {
        shownRef.current = topVerse;
        publish(position, topVerse);
        return;
      }
      if (++frames < FIRST_POSITION_FRAMES) id = requestAnimationFrame(tryOnce);
    };
    id = requestAnimationFrame(tryOnce);
    return () => cancelAnimationFrame(id);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [anyReadable]);

  // Marks are attribute passes over the runs, never a re-render of scripture.
  useLayoutEffect(() => {
    if (columnRef.current) paintHighlights(columnRef.current, marks);
  }, [marks, slots, band]);
  useLayoutEffect(() => {
    if (columnRef.current) paintNotes(columnRef.current, noted, bookmarked);
  }, [noted, bookmarked, slots, band]);
  const wordsOfChrist = prefs['read.wordsOfChrist'];
  useLayoutEffect(() => {
    const col = columnRef.current;
    if (!col) return;
    if (!wordsOfChrist) {
      clearWordsOfChrist();
      return;
    }
    paintWordsOfChrist(
      col,
      band.map((s) => slots.get(s)?.result).flatMap((r) => (r?.status === 'ok' ? [r.value] : [])),
    );
  }, [wordsOfChrist, slots, band]);
  useEffect(() => () => clearWordsOfChrist(), []);

  // 13. The cursor's paint.
  useLayoutEffect(() => {
    const col = columnRef.current;
    const sp = model.spine;
    if (!col) return;
    for (const el of Array.from(col.querySelectorAll('[data-cursor], [data-has-cursor], [data-cursor-hang], [data-cursor-num]'))) {
      el.removeAttribute('data-cursor');
      el.removeAttribute('data-has-cursor');
      el.removeAttribute('data-cursor-hang');
      el.removeAttribute('data-cursor-num');
      if (el.classList.contains('qw-v')) {
        el.removeAttribute('aria-current');
        el.removeAttribute('tabindex');
        el.removeAttribute('aria-label');
        el.removeAttribute('role');
      }
    }
    const range = cursorRange(cursor);
    events.current.onSelectionChange?.(range);
    if (!range) return;
    let first: HTMLElement | null = null;
    for (const run of Array.from(col.querySelectorAll<HTMLElement>('.qw-v'))) {
      const v = Number(run.getAttribute('data-v'));
      if (v < range[0] || v > range[1]) continue;
      run.setAttribute('data-cursor', 'true');
      const p = run.closest('p');
      p?.setAttribute('data-has-cursor', 'true');
      if (p?.matches('.qw-poet-1, .qw-poet-2')) run.setAttribute('data-cursor-hang', 'true');
      const num = run.previousElementSibling;
      if (num?.classList.contains('qw-vn')) num.setAttribute('data-cursor-num', 'true');
      first ??= run;
    }
    if (!first || !sp) return;
    try {
      const { book, chapter } = chapterAt(sp, seqOfVerse(sp, range[0]));
      const a = range[0] % 1000;
      const b = range[1] % 1000;
      let name = a === b ? `${book.refName} ${chapter}, verse ${a}` : `${book.refName} ${chapter}, verses ${a} to ${b}`;
      const desc = first.getAttribute('aria-description');
      if (desc) name += `. ${desc}`;
      first.setAttribute('aria-current', 'true');
      first.setAttribute('tabindex', '0');
      // A plain span may not carry a name; as a group it keeps its words readable inside.
      first.setAttribute('role', 'group');
      first.setAttribute('aria-label', name);
      const active = document.activeElement;
      if (active === null || active === document.body || col.contains(active)) first.focus({ preventScroll: true });
    } catch {
      // a cursor outside the spine names nothing
    }
  }, [cursor, slots, band, spine, noted, bookmarked]);

  // The frame's resize observer: characters per line decide the poetry band and justification.
  const size = prefs['read.scriptureSize'];
  useEffect(() => {
    const col = columnRef.current;
    if (!col || typeof ResizeObserver !== 'function') return;
    const measure = () => {
      const st = getComputedStyle(col);
      const width = col.clientWidth - Number.parseFloat(st.paddingInlineStart || st.paddingLeft) - Number.parseFloat(st.paddingInlineEnd || st.paddingRight);
      const count = charactersPerLine(width, Number.parseFloat(st.fontSize));
      const next: MeasureVerdict = { band: poetBand(count), justify: justifyAllowed(count) };
      setMeasured((m) => (m.band === next.band && m.justify === next.justify ? m : next));
      keepLanding();
    };
    const ro = new ResizeObserver(measure);
    ro.observe(col);
    if (boxRef.current) ro.observe(boxRef.current);
    measure();
    return () => ro.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [size]);

  // 12. Scrolling.
  const onScroll = () => {
    const box = boxRef.current;
    const sp = model.spine;
    if (!box || !sp) return;
    const offset = box.scrollTop;
    const landed = landedAtRef.current;
    if (keptRef.current && landed && Math.abs(offset - landed.offset) >= 1) {
      const now = performance.now();
      const wrote = writtenFromRef.current.some((w) => now - w.at < WRITTEN_FROM_MS && Math.abs(w.offset - offset) < 1);
      if (seedingRef.current || wrote) keepLanding();
    }
    const landedNow = landedAtRef.current;
    if (landedNow && Math.abs(box.scrollTop - landedNow.offset) < 1) {
      events.current.onChapterProgress?.(progressOf(landedNow.position));
    } else {
      landedAtRef.current = null;
      keptRef.current = null;
      const { position, topVerse } = readPlacesNow();
      shownRef.current = topVerse;
      if (position) {
        model.notePosition(position, topVerse);
        events.current.onChapterProgress?.(progressOf(position));
        const last = publishedRef.current;
        if ((!last || last.verseId !== position.verseId || last.shown !== topVerse) && (!last || performance.now() - last.at >= SAY_EVERY_MS)) {
          publish(position, topVerse);
        }
      }
    }
    const current = box.scrollTop;
    const direction = current - lastOffsetRef.current;
    lastOffsetRef.current = current;
    const b = model.band;
    if (b.length > 0 && b.every((s) => data.getSnapshot().slots.has(s)) && !extendingRef.current) {
      const viewport = box.clientHeight;
      const nearTop = current < viewport;
      const nearBottom = box.scrollHeight - current - viewport < viewport;
      const wouldTrim = b.length >= 9;
      if (direction < 0 && nearTop && b[0]! > 0 && !(wouldTrim && nearBottom)) {
        extendingRef.current = true;
        commitBand(extendBand(sp, b, -1));
      } else if (direction > 0 && nearBottom && b[b.length - 1]! < sp.total - 1 && !(wouldTrim && nearTop)) {
        extendingRef.current = true;
        commitBand(extendBand(sp, b, 1));
      }
    }
    if (settleRef.current) clearTimeout(settleRef.current);
    settleRef.current = setTimeout(() => {
      const p = model.position;
      if (!p || !model.isLive) return;
      publish(p, shownRef.current);
      source.setPosition?.('reader', p.verseId).catch(() => console.error('ostrane: the reading position could not be saved'));
    }, SETTLE_MS);
  };
  useEffect(() => () => {
    if (settleRef.current) clearTimeout(settleRef.current);
    washRef.current?.();
  }, []);

  // Any key in the window, or a press on the box, ends a kept landing.
  useEffect(() => {
    const key = () => {
      keptRef.current = null;
      writtenFromRef.current = [];
    };
    window.addEventListener('keydown', key, true);
    return () => window.removeEventListener('keydown', key, true);
  }, []);

  // The native selection, watched for the writes and the selection tool bar.
  useEffect(() => {
    const watch = () => {
      const col = columnRef.current;
      const sel = document.getSelection();
      let next: ReaderSelection | null = null;
      if (col && sel && sel.rangeCount > 0) {
        const range = sel.getRangeAt(0);
        if (col.contains(range.commonAncestorContainer)) {
          const args = selectionArgsOf(range, col);
          const r = range.getBoundingClientRect();
          if (args && (r.width > 0 || r.height > 0)) next = { args, rect: { top: r.top, left: r.left, width: r.width, height: r.height } };
        }
      }
      const before = model.selection;
      model.selection = next;
      if (JSON.stringify(before) !== JSON.stringify(next)) events.current.onTextSelection?.(next);
      refreshCopyCache(next);
    };
    document.addEventListener('selectionchange', watch);
    watch();
    return () => {
      document.removeEventListener('selectionchange', watch);
      model.selection = null;
      events.current.onTextSelection?.(null);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [source]);

  // A plain copy carries the reference, when its passage has already been read.
  const copyRef = prefs['read.copyIncludesReference'];
  const copyOnRef = useRef(copyRef);
  copyOnRef.current = copyRef;
  // Read through a ref: the selection watch outlives the render that made it.
  const refreshCopyCache = (sel: ReaderSelection | null) => {
    if (!copyOnRef.current || !source.passage || !sel) return;
    const key = `${sel.args.startVerseId}-${sel.args.endVerseId}`;
    if (copyCacheRef.current?.key === key) return;
    copyCacheRef.current = { key, text: '' };
    passageWithLayout(source, sel.args.startVerseId, sel.args.endVerseId).then(
      (p) => {
        const text = p ? referencedCopyText(p) : null;
        if (copyCacheRef.current?.key !== key) return;
        if (text === null) copyCacheRef.current = null;
        else copyCacheRef.current = { key, text };
      },
      () => {
        if (copyCacheRef.current?.key === key) copyCacheRef.current = null;
      },
    );
  };
  useEffect(() => {
    copyCacheRef.current = null;
    if (!copyRef || !source.passage) return;
    const onCopy = (e: ClipboardEvent) => {
      const sel = model.selection;
      const cached = copyCacheRef.current;
      if (!sel || !cached || cached.text === '' || !e.clipboardData) return;
      if (cached.key !== `${sel.args.startVerseId}-${sel.args.endVerseId}`) return;
      e.clipboardData.setData('text/plain', cached.text);
      e.preventDefault();
    };
    document.addEventListener('copy', onCopy);
    return () => document.removeEventListener('copy', onCopy);
  }, [copyRef, source]);

  // 18. Pointer and touch.
  const IGNORE = '.qw-fnref, .qw-xref, .qw-handle, .qw-chapter-end, .qw-fn-ref, .qw-note-popover, .qw-chapter-note-back';
  const selectionCollapsed = () => {
    const s = document.getSelection();
    return !s || s.isCollapsed;
  };
  const verseAt = (target: Element, x: number, y: number): VerseId | null => {
    const seg = target.closest('.qw-seg');
    const run = seg?.querySelector('.qw-v') ?? target.closest('.qw-v');
    if (run) return Number(run.getAttribute('data-v'));
    const p = target.closest('p.qw-p');
    if (!p) return null;
    const boxes: { left: number; right: number; top: number; bottom: number; v: number }[] = [];
    for (const r of Array.from(p.querySelectorAll('.qw-v'))) {
      if (!r.textContent) continue;
      for (const b of Array.from(r.getClientRects())) boxes.push({ left: b.left, right: b.right, top: b.top, bottom: b.bottom, v: Number(r.getAttribute('data-v')) });
    }
    const i = nearMiss(boxes, x, y);
    return i === null ? null : boxes[i]!.v;
  };
  const endGesture = (x: number, y: number, target: Element, touch: boolean, detail: number) => {
    const press = pressRef.current;
    pressRef.current = null;
    if (!press) return;
    const dx = x - press.x;
    const dy = y - press.y;
    if (touch && !press.turned && selectionCollapsed()) {
      const turn = swipeDirection(dx, dy, performance.now() - press.t);
      if (turn !== 0) {
        press.turned = true;
        controller.step('chapter', turn);
        return;
      }
    }
    if (Math.hypot(dx, dy) > TAP_MOVE_PX || !selectionCollapsed()) return;
    const p = events.current;
    const toggles = layout.coarse && prefs['read.tapToToggleChrome'];
    if (barsAway && toggles) {
      p.onToggleChrome?.();
      return;
    }
    const col = columnRef.current;
    if (!col) return;
    const glyph = marginMarkAt(col, x, y, touch);
    if (glyph) {
      p.onOpenVerseSheet?.(glyph.verseId, { at: 'note' });
      return;
    }
    const v = verseAt(target, x, y);
    if (v !== null && Number.isFinite(v)) {
      const c = model.cursor;
      if (c.anchor === v && c.focus === v && detail < 2) {
        clearCursor();
        return;
      }
      const rect = verseRect(col, v);
      if (!rect) return;
      setCursor({ anchor: v, focus: v });
      p.onVerseCard?.({ verseId: v, rect: { top: rect.top, left: rect.left, width: rect.width, height: rect.height } });
      return;
    }
    if (cursorRange(model.cursor)) {
      clearCursor();
      return;
    }
    if (target.closest('.qw-hdg, .qw-label, .qw-chapter-mark, .qw-book, .qw-cross, .qw-chapter-notes, .qw-omitted')) return;
    if (toggles) p.onToggleChrome?.();
  };

  // 19. The open footnote or passage preview.
  const onFootnote = useCallback((footnote: Footnote, marker: HTMLElement) => {
    setNote({ kind: 'footnote', footnote, marker });
    events.current.onFootnote?.(footnote, marker);
  }, []);
  const noteRef = useRef<OpenNote | null>(null);
  noteRef.current = note;
  const onReference = useCallback((target: VerseId, from?: ReferenceFrom) => {
    if (!from) {
      events.current.onNavigate?.(target);
      return;
    }
    const open = noteRef.current;
    const inside = from.anchor.closest('.qw-note-popover, .qw-sheet-half');
    const anchor = inside && open ? (open.kind === 'footnote' ? open.marker : open.anchor) : from.anchor;
    setNote({ kind: 'passage', target, end: from.end, label: from.label, anchor });
  }, []);
  const closeNote = useCallback(() => setNote(null), []);
  const noteAnchor = note ? (note.kind === 'footnote' ? note.marker : note.anchor) : null;
  useLayoutEffect(() => {
    if (!noteAnchor) return;
    const host = noteAnchor.closest('.qw-p, .qw-omitted, .qw-cross, .qw-chapter-note');
    host?.setAttribute('data-note-host', 'true');
    return () => host?.removeAttribute('data-note-host');
  }, [noteAnchor]);

  const presentation = presentationFor(layout);
  let dialog: ReactNode = null;
  if (note && spine) {
    let title: string;
    let body: ReactNode;
    let label: string | undefined;
    if (note.kind === 'footnote') {
      const v = note.footnote.verseId;
      try {
        const { book, chapter } = chapterAt(spine, seqOfVerse(spine, v));
        title = `${book.refName} ${chapter}:${v % 1000}`;
      } catch {
        title = `${Math.floor(v / 1000) % 1000}:${v % 1000}`;
      }
      body = <FootnoteBody runs={note.footnote.runs} onNavigate={onReference} />;
    } else {
      title = note.label;
      label = `Cross-reference, ${note.label}`;
      const end = note.end !== null && note.end >= note.target ? note.end : note.target;
      body = (
        <PassagePreview
          key={`${note.target}-${end}`}
          ranges={[{ start: note.target, end, context: false }]}
          passage={source.passage}
          onGo={() => {
            setNote(null);
            events.current.onNavigate?.(note.target);
          }}
        />
      );
    }
    const el = (
      <NotePopoverOrSheet open anchor={noteAnchor} presentation={presentation} title={title} label={label} onClose={closeNote}>
        {body}
      </NotePopoverOrSheet>
    );
    const host = presentation === 'popover' ? (noteAnchor?.closest('.qw-seg') ?? noteAnchor?.closest('.qw-p, .qw-omitted, .qw-cross, .qw-chapter-note') ?? document.body) : document.body;
    dialog = createPortal(el, host);
  }

  // 4. The band's markup.
  const goToSeqRef = useRef(goToSeq);
  goToSeqRef.current = goToSeq;
  const onChapterStart = useCallback((seq: number) => goToSeqRef.current(seq, -1), []);
  const coarseHandles = layout.coarse ? cursorRange(cursor) : null;
  const handles = coarseHandles && coarseHandles[0] !== coarseHandles[1] ? { start: coarseHandles[0], end: coarseHandles[1] } : null;
  const onHandleDrag = useCallback(
    (edge: 'start' | 'end', verseId: VerseId) => {
      const r = cursorRange(model.cursor);
      if (!r) return;
      setCursor(edge === 'start' ? { anchor: r[1], focus: verseId } : { anchor: r[0], focus: verseId });
    },
    [setCursor],
  );
  const handleProps = useMemo(() => (handles ? { start: handles.start, end: handles.end, onDrag: onHandleDrag } : null), [handles?.start, handles?.end, onHandleDrag]);

  const anyPainted = band.some((s) => slots.has(s));
  let content: ReactNode;
  if (openError !== null) {
    content = <Unreadable label="Scripture" reason={openError} sentence="The reader could not be opened" />;
  } else if (!spine) {
    content = waited ? <p className="qw-unreadable-reason">Preparing the text…</p> : null;
  } else {
    content = (
      <>
        {positionError !== null ? <Unreadable label="Scripture" reason={positionError} sentence="That place could not be opened" /> : null}
        {band.map((seq, i) => {
          const { book, chapter } = chapterAt(spine, seq);
          const slot = slots.get(seq);
          const end = <ChapterEnd start={{ label: names.get(seq) ?? null, go: () => onChapterStart(seq) }} />;
          let inner: ReactNode = null;
          if (!slot) inner = i === 0 && !anyPainted && waited ? <p className="qw-unreadable-reason">Preparing the text…</p> : null;
          else if (slot.result.status === 'ok') {
            const c = slot.result.value;
            const h = handleProps && c.blocks.some((b) => b.segments.some((s) => s.verseId !== null && s.verseId >= handleProps.start && s.verseId <= handleProps.end)) ? handleProps : null;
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
                onStart={onChapterStart}
              />
            );
          } else {
            inner = (
              <>
                <Unreadable label={`${book.refName} ${chapter}`} reason={slot.result.value.reason} />
                {end}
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
        })}
      </>
    );
  }

  const attrs = surfaceAttributes(prefs, measured, focus);
  return (
    <main className="qw-surface" aria-label="Scripture" {...attrs}>
      <div
        className="qw-scroll"
        ref={boxRef}
        onScroll={onScroll}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && cursorRange(model.cursor)) {
            clearCursor();
          }
        }}
        onPointerDown={(e) => {
          keptRef.current = null;
          writtenFromRef.current = [];
          if ((e.target as Element).closest(IGNORE)) {
            pressRef.current = null;
            return;
          }
          pressRef.current = { x: e.clientX, y: e.clientY, t: performance.now(), touch: e.pointerType === 'touch', turned: false };
        }}
        onPointerUp={(e) => {
          if ((e.target as Element).closest(IGNORE)) return;
          endGesture(e.clientX, e.clientY, e.target as Element, e.pointerType === 'touch', e.detail);
        }}
        onPointerCancel={() => {
          // a platform may cancel the pointer while the finger travels; the touch end decides
        }}
        onTouchStart={(e) => {
          keptRef.current = null;
          const t = e.touches[0];
          if (e.touches.length === 1 && t && !pressRef.current) pressRef.current = { x: t.clientX, y: t.clientY, t: performance.now(), touch: true, turned: false };
        }}
        onTouchMove={() => {
          landedAtRef.current = null;
        }}
        onTouchEnd={(e) => {
          const t = e.changedTouches[0];
          const press = pressRef.current;
          if (!t || !press || press.turned || e.touches.length > 0 || !selectionCollapsed()) return;
          const turn = swipeDirection(t.clientX - press.x, t.clientY - press.y, performance.now() - press.t);
          if (turn !== 0) {
            press.turned = true;
            pressRef.current = null;
            controller.step('chapter', turn);
          }
        }}
        onWheel={() => {
          landedAtRef.current = null;
          keptRef.current = null;
        }}
        onMouseDown={(e) => {
          if (e.detail >= 2 && (e.target as Element).closest('.qw-p')) e.preventDefault();
        }}
      >
        <div className="qw-column" ref={columnRef}>
          {content}
        </div>
      </div>
      {dialog}
    </main>
  );
}
