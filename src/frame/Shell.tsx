// The frame's shell: the bars, the main region with the reader and the other views, the
// overlays, the palette and the toasts, and the rules that hold whatever route a change takes.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { call, getApi, getCapabilities, isInsideShell, openWindow, subscribeOstraneEvents, type VerseId } from '../client';
import { ReturnPill } from '../chrome/ReturnPill';
import { CommandPalette } from '../commands/CommandPalette';
import { isTypingTarget } from '../commands/bindings';
import { createReferenceProvider } from '../commands/reference-row';
import { notifyCommandsChanged, registerDynamicProvider } from '../commands/registry';
import { goToViewWith, useCommandWiring } from '../commands/wiring';
import { useApp } from './app-state';
import { useHasBackLayer } from './back-layers';
import { ErrorBoundary } from './ErrorBoundary';
import { FocusExit } from './FocusExit';
import { FrameContext, type FrameState, type VerseSheetState } from './frame-context';
import { focusTargetInModal, inertAttr, wrapTab } from './inert';
import { useCompactLayout, useLayout } from './layout';
import { lastColor } from './prefs';
import { usePrefs, useScriptureSize } from './prefs-provider';
import { continueOfferSentence, headerReference, wayBackLabel, type JumpOrigin } from './sayings';
import type {
  AppView,
  FrameReaderSource,
  Overlay,
  OverlayScreenKind,
  OverlaySlotProps,
  ReaderController,
  ReaderPosition,
  ReaderScreenProps,
  ReaderSelection,
  SpanPaint,
  VerseCard,
} from './seams';
import { Splash, OPENING_SENTENCE } from './Splash';
import { useSplashDue } from './splash-delay';
import { useScreens } from './screens-context';
import { ToastHost } from './ToastHost';
import { latestUndo, takeUndo } from './toasts';

export const CONTINUING_SETTLE_MS = 600;
const RETURNABLE = new Set<Overlay['kind']>(['bookmarks', 'highlights', 'notes', 'search']);
const VIEW_NAMES: Record<AppView, string> = {
  reader: 'Reader',
  topics: 'Topics',
  notes: 'Notes',
  search: 'Search Results',
  preface: 'Preface',
  aboutBsb: 'About the Berean Standard Bible',
};

function withoutShare(c: ReaderController): ReaderController {
  if (c.share === undefined || getCapabilities().share) return c;
  const { share: _share, ...rest } = c;
  return rest;
}

export interface ShellProps {
  /** The passage window's verse: such a window never continues reading, says nothing at start and opens no tour. */
  passageVerse: VerseId | null;
}

export function Shell({ passageVerse }: ShellProps) {
  const prefsState = usePrefs();
  const { prefs, setPref, loaded, freshStore, effectiveMode, onBeforeReflow } = prefsState;
  const layout = useLayout();
  const compact = useCompactLayout();
  const app = useApp();
  const { view, setView, overlay, setOverlay, focus, setFocus, toasts, toast, dismissToast, undoArmed, undoLatest } = app;
  const size = useScriptureSize();
  const isMain = passageVerse === null;
  const splashDue = useSplashDue(!loaded);
  const screens = useScreens();
  const [source] = useState<FrameReaderSource>(() => screens.createReaderSource());
  const rootRef = useRef<HTMLDivElement>(null);
  const mainRef = useRef<HTMLElement>(null);
  const topBarRef = useRef<HTMLDivElement>(null);
  const bottomBarRef = useRef<HTMLDivElement>(null);

  const [controller, setController] = useState<ReaderController | null>(null);
  const controllerRef = useRef<ReaderController | null>(null);
  controllerRef.current = controller;
  const controllerSink = useCallback((c: ReaderController | null) => setController(c === null ? null : withoutShare(c)), []);
  const [selection, setSelection] = useState<ReaderSelection | null>(null);
  const [verseCard, setVerseCard] = useState<VerseCard | null>(null);
  const [verseSheet, setVerseSheet] = useState<VerseSheetState | null>(null);
  const [peekOpen, setPeekOpenState] = useState(false);
  const [shareImage, setShareImage] = useState<{ body: string; citation: string } | null>(null);
  const [jumpOrigin, setJumpOrigin] = useState<JumpOrigin | null>(null);
  // The way back set by the latest go-to the engine asked for, which a trip from the topics window replaces.
  const engineOrigin = useRef<JumpOrigin | null>(null);
  const [historyDepth, setHistoryDepth] = useState(0);
  const historyDepthRef = useRef(0);
  historyDepthRef.current = historyDepth;
  const [pendingJump, setPendingJump] = useState<{ verseId: VerseId; spans?: SpanPaint['span'][] } | null>(null);
  const pendingPaint = useRef<{ verseId: VerseId; spans: SpanPaint[] } | null>(null);
  const [readerVerse, setReaderVerse] = useState<VerseId | null>(null);
  const [shownVerse, setShownVerse] = useState<VerseId | null>(null);
  const [readerPosition, setReaderPosition] = useState<string | null>(null);
  const [barsAway, setBarsAway] = useState(false);
  const viewRef = useRef(view);
  viewRef.current = view;

  // Only one of the verse sheet and the passage peek is open: whichever opens second closes the other.
  const openVerseSheet = useCallback((state: VerseSheetState) => {
    setPeekOpenState(false);
    setVerseSheet(state);
  }, []);
  const closeVerseSheet = useCallback(() => setVerseSheet(null), []);
  const setPeekOpen = useCallback((open: boolean) => {
    if (open) setVerseSheet(null);
    setPeekOpenState(open);
  }, []);

  const clearReaderSelection = useCallback(() => {
    window.getSelection?.()?.removeAllRanges();
    setSelection(null);
    setVerseCard(null);
    controllerRef.current?.clearCursor();
  }, []);

  // Rules that hold whatever route changes the view.
  const previousView = useRef(view);
  useEffect(() => {
    const before = previousView.current;
    previousView.current = view;
    if (before === view) return;
    if (before === 'reader') {
      clearReaderSelection();
      setJumpOrigin(null);
    } else if (view !== 'reader') {
      setJumpOrigin(null);
    }
  }, [view, clearReaderSelection]);

  // Opening a returnable overlay again, by any route, spends an overlay origin.
  const previousOverlay = useRef(overlay);
  useEffect(() => {
    const before = previousOverlay.current;
    previousOverlay.current = overlay;
    if (before === overlay) return;
    if (RETURNABLE.has(overlay.kind)) setJumpOrigin((o) => (o?.kind === 'overlay' ? null : o));
    if (before.kind === 'tour' && overlay.kind !== 'tour') setPref('app.firstRunStrip', 'dismissed');
  }, [overlay, setPref]);

  // The jump into the text.
  const jumpToVerse = useCallback(
    (verseId: VerseId, spans?: SpanPaint['span'][], from?: Overlay, fromEngine = false) => {
      clearReaderSelection();
      const depthBefore = historyDepthRef.current;
      if (from !== undefined) {
        setJumpOrigin({ kind: 'overlay', overlay: from, depthBefore, place: controllerRef.current?.currentReference() ?? null });
      } else if (viewRef.current !== 'reader') {
        if (viewRef.current === 'topics') screens.topicsLeftByJump();
        const origin: JumpOrigin = { kind: 'view', view: viewRef.current, depthBefore };
        if (fromEngine) engineOrigin.current = origin;
        setJumpOrigin(origin);
      }
      setView('reader');
      viewRef.current = 'reader';
      setPendingJump(spans === undefined ? { verseId } : { verseId, spans });
      setBarsAway(false);
      source.recordVisit?.(verseId)?.catch(() => undefined);
    },
    [clearReaderSelection, setView, source, screens],
  );

  useEffect(() => {
    if (pendingJump === null) return;
    if (view !== 'reader') {
      setPendingJump(null);
      return;
    }
    if (controller === null) return;
    setPendingJump(null);
    controller.goToVerse(pendingJump.verseId, { push: true, wash: true });
    if (pendingJump.spans !== undefined && pendingJump.spans.length > 0) {
      const paints = pendingJump.spans.map((span) => ({ verseId: pendingJump.verseId, span }));
      controller.paintSpans(paints);
      pendingPaint.current = { verseId: pendingJump.verseId, spans: paints };
    } else {
      pendingPaint.current = null;
    }
  }, [pendingJump, controller, view]);

  // The way back.
  // The slot is fixed at build time, so the hook is called on every render or never.
  const topicsWayBack = screens.useTopicsWayBack();
  const fromTopics = jumpOrigin?.kind === 'view' && jumpOrigin.view === 'topics' ? topicsWayBack : null;
  const topicPath: string | null = fromTopics?.topicPath ?? null;
  const backLabel = view === 'reader' ? wayBackLabel(jumpOrigin, topicPath) : null;
  const trip = screens.useTopicsWindowTrip();
  const tripShown = trip.active && view === 'reader' && jumpOrigin === null;
  // A new excursion or leaving the reader ends a trip from the topics window; the way back that
  // the trip's own go-to set (from another view) gives way to the trip's.
  useEffect(() => {
    if (!trip.active) return;
    if (jumpOrigin !== null && jumpOrigin === engineOrigin.current && view === 'reader') setJumpOrigin(null);
    else if (jumpOrigin !== null || view !== 'reader') trip.end();
  }, [trip, jumpOrigin, view]);
  const nextCitation = useCallback(() => {
    const verseId = (tripShown ? trip.advance() : fromTopics?.advance()) ?? null;
    if (verseId === null) return;
    clearReaderSelection();
    setVerseCard(null);
    controllerRef.current?.goToVerse(verseId, { push: false, wash: true });
    source.recordVisit?.(verseId)?.catch(() => undefined);
  }, [fromTopics, trip, tripShown, clearReaderSelection, source]);
  const pillKey = backLabel === null || jumpOrigin === null ? null : JSON.stringify(jumpOrigin);
  const takeWayBack = useCallback(() => {
    const origin = jumpOrigin;
    if (origin === null) return;
    setJumpOrigin(null);
    if (historyDepthRef.current > origin.depthBefore) controllerRef.current?.back();
    if (origin.kind === 'view') {
      setView(origin.view);
    } else if (!(origin.overlay.kind === 'search' && origin.overlay.mode === 'goTo' && origin.place)) {
      setOverlay(origin.overlay);
    }
  }, [jumpOrigin, setView, setOverlay]);

  // Engine events.
  const jumpRef = useRef(jumpToVerse);
  jumpRef.current = jumpToVerse;
  const [offerAsks, setOfferAsks] = useState(0);
  useEffect(
    () =>
      subscribeOstraneEvents((event) => {
        if (event.kind === 'goToVerse') jumpRef.current(event.value.verseId, undefined, undefined, true);
        else if (event.kind === 'annotationsChanged' && event.value.verseIds.length === 0) setOfferAsks((n) => n + 1);
      }),
    [],
  );

  // The continue-reading offer, in the main window only.
  useEffect(() => {
    if (!isMain || !isInsideShell()) return;
    const api = getApi();
    if (typeof api.takeContinueOffer !== 'function' || typeof api.requestGoToVerse !== 'function') return;
    let live = true;
    api.takeContinueOffer().then(
      (offer) => {
        if (!live || offer === null || typeof offer !== 'object') return;
        toast('info', continueOfferSentence(String(offer.deviceName ?? ''), String(offer.reference ?? '')), {
          label: 'Continue',
          onClick: () => {
            api.requestGoToVerse(offer.verseId).catch((e: unknown) => console.error('ostrane: could not ask to continue there', e));
          },
        });
      },
      // Background work nobody asked for: logged, never shown.
      () => console.warn('ostrane: could not ask for a place to continue from'),
    );
    return () => {
      live = false;
    };
  }, [isMain, offerAsks, toast]);

  // The screens the first chapter did not need load while the reader reads it.
  const chapterUp = readerVerse !== null;
  useEffect(() => {
    if (!chapterUp) return;
    return whenIdle(screens.preload);
  }, [chapterUp, screens]);

  // A controller that arrives after its first position report still names the place.
  useEffect(() => {
    if (controller !== null) setReaderPosition(controller.currentReference());
  }, [controller]);

  // Start-up: continue reading once, and say where.
  const continued = useRef(false);
  const [sayContinuing, setSayContinuing] = useState(false);
  useEffect(() => {
    if (!isMain || controller === null || continued.current) return;
    continued.current = true;
    Promise.resolve(controller.continueReading({ push: false })).catch(() => undefined);
    source.getPosition?.('reader').then(
      (p) => {
        if (p !== null && p !== undefined) setSayContinuing(true);
      },
      () => undefined,
    );
  }, [controller, isMain, source]);
  useEffect(() => {
    if (!sayContinuing || readerPosition === null) return;
    const timer = setTimeout(() => {
      setSayContinuing(false);
      toast('info', `Continuing at ${readerPosition}`);
    }, CONTINUING_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [sayContinuing, readerPosition, toast]);

  // The first-launch decision and the tour.
  const firstRun = prefs['app.firstRunStrip'];
  const decided = useRef(false);
  useEffect(() => {
    if (!isMain || !loaded || decided.current || firstRun !== 'undecided') return;
    decided.current = true;
    if (!freshStore) {
      setPref('app.firstRunStrip', 'dismissed');
      return;
    }
    if (source.getPosition === undefined) {
      setPref('app.firstRunStrip', 'show');
      return;
    }
    source.getPosition('reader').then(
      (p) => setPref('app.firstRunStrip', p !== null && p !== undefined ? 'dismissed' : 'show'),
      () => undefined,
    );
  }, [isMain, loaded, firstRun, freshStore, setPref, source]);
  // The tour opens by itself once; closing it, however it is closed, writes "dismissed".
  const tourOpened = useRef(false);
  useEffect(() => {
    if (!isMain || tourOpened.current || firstRun !== 'show' || overlay.kind !== 'none') return;
    tourOpened.current = true;
    setOverlay({ kind: 'tour' });
  }, [isMain, firstRun, overlay.kind, setOverlay]);

  // The document root carries the presentation and the size; written in effects, never rendered.
  const presentation = prefs['read.presentation'];
  useLayoutEffect(() => {
    document.documentElement.setAttribute('data-presentation', presentation);
    document.documentElement.style.setProperty('--qw-scripture-size', `${size.size}px`);
  }, [presentation, size.size]);
  useEffect(
    () =>
      onBeforeReflow(() => {
        setSelection(null);
        setVerseCard(null);
        controllerRef.current?.holdPlace();
      }),
    [onBeforeReflow],
  );

  // Key handlers, in the order a press is offered: dialogs (their own), Focus's Escape, the toasts' Ctrl+Z, then the dispatcher.
  // Installed once at mount, so it stays ahead of the dispatcher installed after it; an open
  // dialog's own Escape comes first, wherever the dialog listens.
  const focusRef = useRef(focus);
  focusRef.current = focus;
  const dialogOpenRef = useRef(false);
  dialogOpenRef.current = overlay.kind !== 'none' || verseSheet !== null;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!focusRef.current || dialogOpenRef.current || e.defaultPrevented || e.key !== 'Escape') return;
      e.preventDefault();
      setFocus(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [setFocus]);
  const toastsRef = useRef(toasts);
  toastsRef.current = toasts;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.shiftKey || e.altKey || !(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== 'z') return;
      if (isTypingTarget(document.activeElement)) return;
      const offer = latestUndo(toastsRef.current);
      if (offer === null) return;
      e.preventDefault();
      takeUndo(offer, dismissToast);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [dismissToast]);

  // The command wiring.
  const modalOpen = (overlay.kind !== 'none' && overlay.kind !== 'palette') || verseSheet !== null;
  const setMode = useCallback((mode: 'light' | 'dark') => setPref('theme.mode', mode), [setPref]);
  const toggleFocus = useCallback(() => setFocus((f) => !f), [setFocus]);
  const togglePanel = useCallback(
    (panel: 'outline' | 'notesMargin') => setPref(panel === 'outline' ? 'panels.outline' : 'panels.notesMargin', (v) => !v),
    [setPref],
  );
  const setPresentation = useCallback((p: 'study' | 'read') => setPref('read.presentation', p), [setPref]);
  const columnsRef = useRef(layout.columns);
  columnsRef.current = layout.columns;
  const goToView = useCallback(
    (target: AppView) =>
      goToViewWith(target, { setOverlay, setView, windows: getCapabilities().windows, columns: columnsRef.current, openWindow }),
    [setOverlay, setView],
  );
  const api = useMemo(() => getApi(), []);
  const refreshCommands = useCommandWiring({
    api,
    toast,
    setOverlay,
    goToView,
    currentView: view,
    modalOpen,
    toggleFocus,
    undoArmed,
    undoLatest,
    effectiveMode,
    setMode,
    togglePanel,
    stepTextSize: size.step,
    presentation,
    setPresentation,
    overrides: prefs['shortcuts.overrides'],
    reader: controller,
    canPickBooks: true,
    preparePrint: screens.preparePrint,
  });

  // The palette's reference row.
  useEffect(() => {
    const resolve = source.resolveReference;
    if (resolve === undefined) return;
    const { provider, dispose } = createReferenceProvider({
      resolveReference: resolve,
      goTo: (text) => controllerRef.current?.goTo?.(text),
      onSettled: notifyCommandsChanged,
    });
    const remove = registerDynamicProvider(provider);
    return () => {
      remove();
      dispose();
    };
  }, [source]);

  // Focus under a dialog: anything landing in the main region goes to the last open modal.
  const dialogUp = overlay.kind !== 'none' || verseSheet !== null;
  const dialogUpRef = useRef(dialogUp);
  dialogUpRef.current = dialogUp;
  useEffect(() => {
    if (!dialogUp) return;
    const onFocusIn = (e: FocusEvent) => {
      // A dialog closing hands focus back before this listener is gone.
      if (!dialogUpRef.current) return;
      const main = mainRef.current;
      if (main === null || !(e.target instanceof Node) || !main.contains(e.target)) return;
      focusTargetInModal()?.focus();
    };
    document.addEventListener('focusin', onFocusIn);
    return () => document.removeEventListener('focusin', onFocusIn);
  }, [dialogUp]);

  // Tab never leaves the last open modal dialog.
  useEffect(() => {
    if (!dialogUp) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
      wrapTab(e);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [dialogUp]);

  // Compact layout: the bars lie over the reading region, and their room is published.
  const barsOver = compact && view === 'reader';
  const footRoom = useRef<number | null>(null);
  useLayoutEffect(() => {
    const root = rootRef.current;
    if (root === null) return;
    const names = ['--qw-chrome-room-top', '--qw-chrome-room-bottom', '--qw-chrome-foot'];
    if (!barsOver) {
      for (const n of names) root.style.removeProperty(n);
      return;
    }
    const measure = () => {
      const top = topBarRef.current?.getBoundingClientRect().height;
      const bottom = bottomBarRef.current?.getBoundingClientRect().height;
      // A bar that is not drawn keeps the room it had.
      if (top !== undefined) root.style.setProperty('--qw-chrome-room-top', `${Math.round(top)}px`);
      if (bottom !== undefined) footRoom.current = Math.round(bottom);
      if (footRoom.current === null) return;
      // The way-back bar docks on the thumb bar here, so the room below the text holds both.
      const docked = mainRef.current?.querySelector('.qw-chrome-returnpill')?.getBoundingClientRect().height ?? 0;
      root.style.setProperty('--qw-chrome-room-bottom', `${footRoom.current + Math.round(docked)}px`);
      root.style.setProperty('--qw-chrome-foot', `${footRoom.current}px`);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    if (topBarRef.current !== null) observer.observe(topBarRef.current);
    if (bottomBarRef.current !== null) observer.observe(bottomBarRef.current);
    const pill = mainRef.current?.querySelector('.qw-chrome-returnpill');
    if (pill != null) observer.observe(pill);
    return () => observer.disconnect();
  }, [barsOver, focus, loaded, pillKey]);
  useBarsSlide(barsOver && !dialogUp && verseCard === null && selection === null, setBarsAway);

  const toggleChrome = useCallback(() => {
    if (barsAway) setBarsAway(false);
    else setFocus((f) => !f);
  }, [barsAway, setFocus]);

  // Every announced success, and the end of its undo, makes the card ask its facts again.
  const [factsAsked, setFactsAsked] = useState(0);
  const onAnnouncement = useCallback(
    (message: string, undo?: () => unknown) => {
      const askAgain = () => setFactsAsked((n) => n + 1);
      askAgain();
      const onClick = () => {
        Promise.resolve()
          .then(undo)
          .catch(() => undefined)
          .finally(askAgain);
      };
      toast('success', message, undo === undefined ? undefined : { label: 'Undo', onClick });
    },
    [toast],
  );
  const frame = useMemo<FrameState>(
    () => ({
      controller,
      source,
      readerPosition,
      headerReference: headerReference(view, readerPosition),
      readerVerse,
      shownVerse,
      historyDepth,
      selection,
      verseCard,
      setVerseCard,
      verseSheet,
      openVerseSheet,
      closeVerseSheet,
      peekOpen,
      setPeekOpen,
      shareImage,
      setShareImage,
      jumpOrigin,
      jumpToVerse,
      barsAway,
      setBarsAway,
      toggleChrome,
      factsAsked,
    }),
    [controller, source, readerPosition, view, readerVerse, shownVerse, historyDepth, selection, verseCard, verseSheet, openVerseSheet, closeVerseSheet, peekOpen, setPeekOpen, shareImage, jumpOrigin, jumpToVerse, barsAway, toggleChrome, factsAsked],
  );

  // What the reader screen is given.
  const onPositionChange = useCallback((position: ReaderPosition, shown: VerseId | null) => {
    setReaderVerse(position.verseId);
    setShownVerse(shown);
    setReaderPosition(controllerRef.current?.currentReference() ?? null);
    const held = pendingPaint.current;
    if (held !== null && held.verseId === position.verseId) {
      pendingPaint.current = null;
      controllerRef.current?.paintSpans(held.spans);
    }
  }, []);
  const readerProps: ReaderScreenProps = {
    source,
    prefs: prefs as unknown as Record<string, unknown>,
    scriptureSize: size.size,
    layout,
    panels: { outline: prefs['panels.outline'], notesMargin: prefs['panels.notesMargin'] },
    onTogglePanel: togglePanel,
    // The notes margin belongs to Study; Read has none.
    notesMargin: presentation === 'study' ? <screens.notesMargin /> : null,
    focus,
    barsAway,
    highlightColor: lastColor(prefs),
    position: null,
    active: view === 'reader',
    controllerRef: controllerSink,
    onNavigate: jumpToVerse,
    onOpenVerseSheet: (verseId, o) => openVerseSheet({ verseId, compose: o?.compose ?? false, ...(o?.at === undefined ? {} : { at: o.at }) }),
    onToggleChrome: toggleChrome,
    onAnnotationProblem: (m) => toast('error', m),
    onAnnouncement,
    onNotice: (m) => toast('info', m),
    onTextSelection: setSelection,
    onVerseCard: setVerseCard,
    onPositionChange,
    onHistoryDepth: setHistoryDepth,
    onSelectionChange: refreshCommands,
  };

  const ReaderScreen = screens.reader;
  const insideTopic = useHasBackLayer('viewInner');
  const { appBar: AppBar, statusStrip: StatusStrip, thumbBar: ThumbBar } = screens.bars;
  const showStrip = !focus && layout.columns > 1;
  const showThumb = !focus && compact;
  const closeOverlay = useCallback(() => setOverlay({ kind: 'none' }), [setOverlay]);
  const ViewScreen = view === 'reader' || view === 'notes' ? undefined : screens.views[view];

  if (!loaded) {
    // The commands and the keyboard are already live; the preferences are still being read.
    return <FrameContext.Provider value={frame}>{splashDue && <Splash status={OPENING_SENTENCE} />}</FrameContext.Provider>;
  }

  return (
    <FrameContext.Provider value={frame}>
      <div
        ref={rootRef}
        className="qw-chrome"
        data-focus={focus ? 'true' : 'false'}
        data-strip={showStrip || (showThumb && !barsOver) ? 'true' : undefined}
        data-bars={barsAway ? 'away' : 'shown'}
        data-bars-flow={barsOver ? 'out' : 'in'}
        data-view={view}
      >
        {!focus && (
          <div ref={topBarRef} className="qw-chrome-bar-top" {...inertAttr(dialogUp)} onFocus={() => setBarsAway(false)}>
            <AppBar />
          </div>
        )}
        <main ref={mainRef} className="qw-chrome-main" aria-label={VIEW_NAMES[view]} aria-hidden={dialogUp ? true : undefined}>
          <ErrorBoundary>
            <div className="qw-chrome-reader" hidden={view !== 'reader'} {...inertAttr(view !== 'reader')}>
              <ReaderScreen {...readerProps} />
            </div>
            {compact && <div className="qw-chrome-fade" aria-hidden="true" />}
            {tripShown && <ReturnPill key={`trip-${trip.serial}`} label={trip.label} onReturn={trip.back} {...(trip.next === null ? {} : { next: trip.next, onNext: nextCitation })} />}
            {backLabel !== null && pillKey !== null && <ReturnPill key={pillKey} label={backLabel} onReturn={takeWayBack} {...(fromTopics?.next == null ? {} : { next: fromTopics.next, onNext: nextCitation })} />}
            {view !== 'reader' && !(view === 'topics' && layout.columns === 1 && insideTopic) && (
              <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-back" onClick={() => setView('reader')}>
                ← Reading
              </button>
            )}
            {ViewScreen !== undefined && <ViewScreen />}
          </ErrorBoundary>
        </main>
        {showStrip && (
          <div className="qw-chrome-bar-strip" {...inertAttr(dialogUp)}>
            <StatusStrip />
          </div>
        )}
        {showThumb && (
          <div ref={bottomBarRef} className="qw-chrome-bar-bottom" {...inertAttr(dialogUp)} onFocus={() => setBarsAway(false)}>
            <ThumbBar />
          </div>
        )}
        {focus && <FocusExit onExit={() => setFocus(false)} rootRef={rootRef} />}
        <Overlays overlay={overlay} onClose={closeOverlay} card={selection !== null || verseCard !== null} sheet={verseSheet !== null} picture={shareImage !== null} />
        <CommandPalette
          open={overlay.kind === 'palette'}
          onClose={closeOverlay}
          onSearch={(query) => setOverlay({ kind: 'search', mode: 'search', query })}
          overrides={prefs['shortcuts.overrides']}
        />
        <ToastHost toasts={toasts} onDismiss={dismissToast} />
      </div>
    </FrameContext.Provider>
  );
}

function Overlays({ overlay, onClose, card, sheet, picture }: OverlaySlotProps & { card: boolean; sheet: boolean; picture: boolean }) {
  const screens = useScreens();
  const Open = overlay.kind === 'none' || overlay.kind === 'palette' ? null : screens.overlays[overlay.kind as OverlayScreenKind];
  const { peek: Peek, selectionToolbar: SelectionToolbar, verseSheet: VerseSheet, shareImage: ShareImage } = screens;
  return (
    <>
      {Open !== null && <Open key={overlay.kind} overlay={overlay} onClose={onClose} />}
      <Peek />
      {card && <SelectionToolbar />}
      {sheet && <VerseSheet />}
      {picture && <ShareImage />}
    </>
  );
}

function whenIdle(run: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(run, { timeout: 2000 });
    return () => window.cancelIdleCallback(id);
  }
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
}

export const BARS_AWAY_AFTER_PX = 24;
export const BARS_BACK_AFTER_PX = 12;
export const SCROLL_REST_MS = 180;

/** The phone bars slide away after a finger scroll down and come back after a little up or at the top. */
function useBarsSlide(enabled: boolean, setAway: (away: boolean) => void): void {
  useEffect(() => {
    if (!enabled) return;
    let touching = false;
    let gesture = false;
    let rest: ReturnType<typeof setTimeout> | undefined;
    let lastTop: number | null = null;
    let travelled = 0;
    const onTouchStart = () => {
      touching = true;
      gesture = true;
    };
    const onTouchEnd = () => {
      touching = false;
    };
    const onScroll = (e: Event) => {
      const box = e.target;
      if (!(box instanceof Element) || !box.classList.contains('qw-scroll')) return;
      const top = box.scrollTop;
      const before = lastTop ?? top;
      lastTop = top;
      clearTimeout(rest);
      rest = setTimeout(() => {
        if (!touching) gesture = false;
        travelled = 0;
      }, SCROLL_REST_MS);
      if (top <= 0) {
        setAway(false);
        travelled = 0;
        return;
      }
      if (!gesture) return;
      const dy = top - before;
      travelled = Math.sign(dy) === Math.sign(travelled) || travelled === 0 ? travelled + dy : dy;
      if (travelled >= BARS_AWAY_AFTER_PX) setAway(true);
      else if (travelled <= -BARS_BACK_AFTER_PX) setAway(false);
    };
    document.addEventListener('touchstart', onTouchStart, { capture: true, passive: true });
    document.addEventListener('touchend', onTouchEnd, { capture: true, passive: true });
    document.addEventListener('touchcancel', onTouchEnd, { capture: true, passive: true });
    document.addEventListener('scroll', onScroll, { capture: true, passive: true });
    return () => {
      clearTimeout(rest);
      document.removeEventListener('touchstart', onTouchStart, true);
      document.removeEventListener('touchend', onTouchEnd, true);
      document.removeEventListener('touchcancel', onTouchEnd, true);
      document.removeEventListener('scroll', onScroll, true);
    };
  }, [enabled, setAway]);
}

