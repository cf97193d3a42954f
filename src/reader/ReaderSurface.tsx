// The reading surface: the composition of the reader's model, its band data, the keeper that
// lands and holds the text, the marks, the selection, the note and the frame that takes input.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type MutableRefObject, type ReactNode } from 'react';
import type { Footnote, VerseId } from '../client/records';
import { withLate } from '../shared/lazy-screen';
import { postTask } from '../shared/post-task';
import type { ReaderController, ReaderSelection, VerseCard } from '../shared/seams';
import { Band } from './Band';
import { BandData } from './band-data';
import { useBandMarks } from './band-marks';
import { Unreadable } from './Chapter';
import { firstFacesLoaded } from './faces';
import { charactersPerLine, justifyAllowed, poetBand } from './geometry';
import { Keeper, type ChapterProgressView } from './landing';
import { inputCode } from './later';
import { ReaderModel } from './model';
import { NoteState } from './note-state';
import { paintSpans } from './paint';
import { NoteHost, presentationFor } from './note-later';
import { surfaceAttributes, type MeasureVerdict, type ReaderPrefs } from './prefs';
import { useSelectionCopy } from './selection-copy';
import type { ReaderSource } from './source';
import { cursorRange, type Place } from './spine';
import { SurfaceFrame } from './SurfaceFrame';

export { CANON_END_NOTICE, CANON_START_NOTICE, SOURCE_ANSWER_CEILING_MS, WAITING_SAID_AFTER_MS } from './model';
export type { ChapterProgressView } from './landing';
/** The mark set once per page when the first chapter paints, for the cold-start measurement. */
export const FIRST_CHAPTER_MARK = 'ostrane:first-chapter';

export type ReaderPosition = Place;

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

export function ReaderSurface(props: ReaderSurfaceProps) {
  const { source, prefs, layout, focus = false } = props;
  // The props of the last commit: the model's outlets and the keeper's questions read these.
  const live = useRef(props);
  live.current = props;

  const boxRef = useRef<HTMLDivElement>(null);
  const columnRef = useRef<HTMLDivElement>(null);
  const spacerRef = useRef<HTMLDivElement>(null);
  const runwayRef = useRef<HTMLDivElement>(null);

  // One model, one band store, one keeper and one note per source.
  const model = useMemo(() => new ReaderModel(source, props.highlightColor ?? 'amber'), [source]);
  const data = useMemo(() => new BandData(source), [source]);
  const keeper = useMemo(
    () =>
      new Keeper(model, data, {
        box: () => boxRef.current,
        column: () => columnRef.current,
        spacer: () => spacerRef.current,
        runway: () => runwayRef.current,
        insetless: () => live.current.focus === true || live.current.barsAway === true,
        progress: (view) => live.current.onChapterProgress?.(view),
      }),
    [model, data],
  );
  const notes = useMemo(() => new NoteState(model), [model]);
  const { spine, openError, waited, band, positionError, cursor, epoch } = useSyncExternalStore(model.subscribe, model.getState);
  const bandData = useSyncExternalStore(data.subscribe, data.getSnapshot);
  const { slots } = bandData;
  const [measuredVerdict, setMeasured] = useState<MeasureVerdict>({ band: 'wide', justify: true });

  useLayoutEffect(() => {
    model.events = live.current;
  });
  useEffect(() => {
    if (props.highlightColor) model.color = props.highlightColor;
  }, [model, props.highlightColor]);

  // The page-side half of the controller.
  model.view = {
    land: keeper.schedule,
    verseOrder: () => {
      const col = columnRef.current;
      if (!col) return [];
      const seen = new Set<VerseId>();
      for (const r of Array.from(col.querySelectorAll('.qw-v'))) seen.add(Number(r.getAttribute('data-v')));
      return [...seen];
    },
    offscreen: (v) => keeper.offscreen(v),
    page: (direction) => keeper.page(direction),
    holdPlace: () => keeper.holdPlace(),
    paintSpans: (spans) => {
      const col = columnRef.current;
      if (col) paintSpans(col, spans);
    },
    inHand: (seq) => data.inHand(seq),
  };

  // Publish the controller from mount, independent of the spine.
  const controller = model.controller;
  useLayoutEffect(() => {
    const sink = live.current.controllerRef;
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
  // The band's data follows the band in the same task, so a chapter already read ahead is in the
  // first render of the band that holds it.
  useEffect(() => {
    const follow = () => {
      const s = model.getState();
      if (s.spine && s.band.length > 0) data.sync(s.spine, s.band);
    };
    follow();
    return model.subscribe(follow);
  }, [model, data]);
  useEffect(
    () => () => {
      data.dispose();
      keeper.dispose();
    },
    [data, keeper],
  );
  useEffect(() => source.onAnnotationsChanged?.(model.bump), [source, model]);

  // Any key in the window, or a press on the box, ends a kept landing.
  useEffect(() => {
    window.addEventListener('keydown', keeper.letGo, true);
    return () => window.removeEventListener('keydown', keeper.letGo, true);
  }, [keeper]);

  // Focus mode moves the box: its top before the change is read in the render that carries it.
  const focusSeen = useRef(focus);
  if (focusSeen.current !== focus) {
    focusSeen.current = focus;
    keeper.noteBoxTop(boxRef.current?.getBoundingClientRect().top ?? null);
  }

  // After every commit the keeper measures in the next frame, before it paints.
  useLayoutEffect(() => keeper.schedule());

  // The first chapter painted: the cold-start mark, the first position, and the keyboard.
  const anyReadable = band.some((s) => slots.get(s)?.result.status === 'ok');
  const firstPainted = useRef(false);
  useEffect(() => {
    if (!anyReadable || firstPainted.current) return;
    firstPainted.current = true;
    // The mark stands after the frame that puts the chapter on screen: a task posted from that
    // frame's callback runs once its rendering is done.
    requestAnimationFrame(() =>
      postTask(() => {
        // Whether the chapter was painted in its own faces, for the start figures.
        if (performance.getEntriesByName(FIRST_CHAPTER_MARK).length === 0) performance.mark(FIRST_CHAPTER_MARK, { detail: { facesLoaded: firstFacesLoaded() } });
        // The input's code, once the chapter is on screen: a press or cursor before it waits for it.
        inputCode.load().catch(() => undefined);
      }),
    );
    keeper.firstChapter();
    const active = document.activeElement;
    const box = boxRef.current;
    if (box && (active === null || active === document.body)) {
      // The keyboard's place from the start, without the ring a move by the keyboard draws.
      box.setAttribute('data-quiet-focus', 'true');
      box.focus({ preventScroll: true });
    }
  }, [anyReadable, keeper]);

  // Each later part of a long chapter paints the cursor and the marks over its verses too.
  const [laidOut, setLaidOut] = useState(0);
  const onMore = useCallback(() => setLaidOut((n) => n + 1), []);
  useLayoutEffect(() => {
    if (laidOut > 0) keeper.laidOut();
  }, [laidOut, keeper]);
  const { noted, bookmarked } = useBandMarks(source, columnRef, band, slots, epoch, prefs['read.wordsOfChrist'], laidOut);

  // The cursor's paint, and the keyboard with it when the text has it.
  useLayoutEffect(() => {
    const col = columnRef.current;
    if (!col) return;
    const range = cursorRange(cursor);
    live.current.onSelectionChange?.(range);
    // Nothing is painted before the paint's code has come; a cursor set before it is painted then,
    // as the model holds it by that time.
    if (range === null && inputCode.current() === null) return;
    withLate(inputCode, ({ paintCursor }) => {
      const first = paintCursor(col, cursorRange(model.cursor), model.getState().spine);
      const active = document.activeElement;
      if (first && (active === null || active === document.body || active === boxRef.current || col.contains(active))) first.focus({ preventScroll: true });
    });
  }, [cursor, slots, band, spine, noted, bookmarked, laidOut]);

  const onTextSelection = useCallback(() => live.current.onTextSelection, []);
  useSelectionCopy(model, source, columnRef, prefs['read.copyIncludesReference'], onTextSelection);

  // Characters per line decide the poetry band and justification; a change of size keeps what is held.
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
      keeper.resized();
    };
    const ro = new ResizeObserver(measure);
    ro.observe(col);
    if (boxRef.current) ro.observe(boxRef.current);
    return () => ro.disconnect();
  }, [size, keeper]);

  const onChapterStart = useCallback((seq: number) => model.goToSeq(seq, -1), [model]);
  const coarse = layout.coarse ? cursorRange(cursor) : null;
  const hs = coarse && coarse[0] !== coarse[1] ? coarse : null;
  const onHandleDrag = useCallback(
    (edge: 'start' | 'end', verseId: VerseId) => {
      const r = cursorRange(model.cursor);
      if (!r) return;
      model.setCursor(edge === 'start' ? { anchor: r[1], focus: verseId } : { anchor: r[0], focus: verseId });
    },
    [model],
  );
  const handles = useMemo(() => (hs ? { start: hs[0], end: hs[1], onDrag: onHandleDrag } : null), [hs?.[0], hs?.[1], onHandleDrag]);

  let content: ReactNode;
  if (openError !== null) content = <Unreadable label="Scripture" reason={openError} sentence="The reader could not be opened" />;
  else if (!spine) content = waited ? <p className="qw-unreadable-reason">Preparing the text…</p> : null;
  else {
    content = (
      <>
        {positionError !== null ? <Unreadable label="Scripture" reason={positionError} sentence="That place could not be opened" /> : null}
        <Band
          spine={spine}
          band={band}
          data={bandData}
          waited={waited}
          handles={handles}
          onFootnote={notes.onFootnote}
          onReference={notes.onReference}
          onStart={onChapterStart}
          openedAt={model.pending?.verseId ?? null}
          onMore={onMore}
        />
      </>
    );
  }

  const chrome = () => ({
    toggles: live.current.layout.coarse && live.current.prefs['read.tapToToggleChrome'],
    barsAway: live.current.barsAway === true,
    toggle: () => live.current.onToggleChrome?.(),
  });
  return (
    <SurfaceFrame
      model={model}
      keeper={keeper}
      box={boxRef}
      column={columnRef}
      spacer={spacerRef}
      runway={runwayRef}
      attributes={surfaceAttributes(prefs, measuredVerdict, focus)}
      chrome={chrome}
      dialog={<NoteHost notes={notes} spine={spine} source={source} presentation={presentationFor(layout)} />}
    >
      {content}
    </SurfaceFrame>
  );
}
