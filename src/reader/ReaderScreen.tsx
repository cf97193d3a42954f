import { lazy, Suspense, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Footnote, VerseId } from '../client/records';
import type { ReaderScreenProps as FrameScreenProps } from '../shared/seams';
import { pickReaderPrefs } from './prefs';
import { ReaderSurface, type ChapterProgressView, type ReaderPosition } from './ReaderSurface';
import type { OutlineEntryView, ReaderBook, ReaderSource } from './source';

// The rail's code loads when the rail first shows; its empty box holds the grid's place meanwhile.
const OutlineRail = lazy(() => import('./OutlineRail').then((m) => ({ default: m.OutlineRail })));
const RAIL_PENDING = <nav className="zvo-sidebar qw-outline" aria-busy="true" />;

export interface ReaderScreenProps extends Omit<FrameScreenProps, 'source'> {
  source: ReaderSource;
  /** The rail may be shown at all; the frame of this build leaves it off. */
  outlineEnabled?: boolean;
  onOpenPicker?: () => void;
  /** A footnote was opened at its marker. */
  onFootnote?: (footnote: Footnote, marker: HTMLElement) => void;
  /** Where to open without the frame (the frame drives the reader through its controller). */
  position?: ReaderPosition | null;
  onPositionChange?: (position: ReaderPosition, shownVerse: VerseId | null) => void;
  onHistoryDepth?: (depth: number) => void;
}

export interface ProgressHandle {
  set: (view: ChapterProgressView | null) => void;
}

/** The progress line: re-rendered alone on every scroll through its handle. */
export function ChapterProgress({ handle, hidden }: { handle: MutableHandle; hidden: boolean }) {
  const [view, setView] = useState<ChapterProgressView | null>(null);
  useEffect(() => {
    handle.current = { set: setView };
    return () => {
      handle.current = null;
    };
  }, [handle]);
  if (hidden || view === null) return null;
  const ok = view.verses > 0 && Number.isFinite(view.verse);
  const share = ok ? Math.min(1, Math.max(0, view.verse / view.verses)) : 0;
  return (
    <progress
      className="qw-reader-progress"
      max={ok ? view.verses : 1}
      value={ok ? view.verse : 0}
      aria-label={`Progress through ${view.reference}`}
      aria-valuetext={`${Math.round(share * 100)}%`}
    />
  );
}

type MutableHandle = { current: ProgressHandle | null };

export function ReaderScreen(props: ReaderScreenProps) {
  const { source, layout, focus, barsAway, panels, active } = props;
  const prefs = useMemo(() => pickReaderPrefs(props.prefs, props.scriptureSize), [props.prefs, props.scriptureSize]);
  const [books, setBooks] = useState<ReaderBook[] | null>(null);
  const [position, setPosition] = useState<ReaderPosition | null>(props.position ?? null);
  const [entries, setEntries] = useState<OutlineEntryView[]>([]);
  const progress = useRef<ProgressHandle | null>(null) as MutableHandle;
  const controller = useRef<Parameters<FrameScreenProps['controllerRef']>[0]>(null);

  useEffect(() => {
    let live = true;
    source.books().then(
      (list) => live && setBooks(list),
      // The surface shows the failure itself; the screen only notes it.
      () => console.warn('ostrane: the reader screen could not read the book list'),
    );
    return () => {
      live = false;
    };
  }, [source]);

  const bookNumber = position ? Math.floor(position.verseId / 1_000_000) : (books?.[0]?.number ?? null);
  const book = books?.find((b) => b.number === bookNumber) ?? null;

  useEffect(() => {
    setEntries([]);
    if (bookNumber === null || !source.outline) return;
    let live = true;
    source.outline(bookNumber).then(
      (list) => live && setEntries(list),
      () => console.warn(`ostrane: the outline for book ${bookNumber} could not be read`),
    );
    return () => {
      live = false;
    };
  }, [bookNumber, source]);

  const study = prefs['read.presentation'] === 'study';
  const railShown = props.outlineEnabled === true && !focus && study && panels.outline && layout.columns >= 2 && book !== null;
  const marginShown =
    !focus && panels.notesMargin && props.notesMargin != null && (layout.columns === 3 || (layout.columns === 2 && !railShown));
  const showOutlineButton = props.outlineEnabled === true && !focus && study && !panels.outline && layout.columns >= 2;
  const showNotesButton = !focus && !panels.notesMargin && props.notesMargin != null && layout.columns >= 2;
  const hidden = !active;

  let rail: ReactNode = null;
  if (railShown && book) {
    rail = (
      <Suspense fallback={RAIL_PENDING}>
        <OutlineRail
          book={book}
          entries={entries}
          currentVerseId={position?.verseId ?? null}
          onJump={(v: VerseId) => controller.current?.goToVerse(v, { push: true })}
          onBookStep={(d) => controller.current?.step('book', d)}
          onOpenPicker={() => props.onOpenPicker?.()}
          onHide={() => props.onTogglePanel('outline')}
        />
      </Suspense>
    );
  }

  return (
    <div
      className="qw-reader"
      data-rail={railShown ? 'on' : 'off'}
      data-margin={marginShown ? 'on' : 'off'}
      aria-hidden={hidden ? 'true' : undefined}
      inert={hidden ? true : undefined}
    >
      {showOutlineButton ? (
        <button type="button" className="qw-reader-outline-show" aria-label="Show outline" onClick={() => props.onTogglePanel('outline')}>
          ☰
        </button>
      ) : null}
      {rail}
      <ReaderSurface
        source={source}
        prefs={prefs}
        layout={layout}
        focus={focus}
        barsAway={barsAway}
        position={props.position ?? null}
        highlightColor={props.highlightColor}
        controllerRef={(c) => {
          controller.current = c;
          props.controllerRef(c);
        }}
        onPositionChange={(p, shown) => {
          setPosition((old) => (old && old.verseId === p.verseId && old.offset === p.offset ? old : p));
          props.onPositionChange?.(p, shown);
        }}
        onChapterProgress={(v) => progress.current?.set(v)}
        onNavigate={props.onNavigate}
        onFootnote={props.onFootnote}
        onToggleChrome={props.onToggleChrome}
        onOpenVerseSheet={props.onOpenVerseSheet}
        onAnnotationProblem={props.onAnnotationProblem}
        onAnnouncement={props.onAnnouncement}
        onNotice={props.onNotice}
        onHistoryDepth={props.onHistoryDepth}
        onTextSelection={props.onTextSelection}
        onVerseCard={props.onVerseCard}
        onSelectionChange={(r) => props.onSelectionChange?.(r === null ? null : { start: r[0], end: r[1] })}
      />
      <ChapterProgress handle={progress} hidden={focus || (barsAway && layout.columns === 1)} />
      {showNotesButton ? (
        <button type="button" className="qw-reader-notes-show" aria-label="Show notes" onClick={() => props.onTogglePanel('notesMargin')}>
          ✎
        </button>
      ) : null}
      {marginShown ? (
        <aside className="qw-reader-margin" aria-label="Notes">
          <button type="button" className="qw-reader-notes-hide zvo-link" onClick={() => props.onTogglePanel('notesMargin')}>
            Hide
          </button>
          {props.notesMargin}
        </aside>
      ) : null}
    </div>
  );
}
