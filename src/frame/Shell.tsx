// The frame's shell: composes the bars, the main region with the reader and the other views,
// the overlays, the palette and the toasts; each job is a hook or a component of its own.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { getApi, getCapabilities, openWindow, type VerseId } from '../client';
import { CommandPalette } from '../commands/CommandPalette';
import { createReferenceProvider } from '../commands/reference-row';
import { CommandRegistry, CommandRegistryProvider } from '../commands/registry';
import { goToViewWith, useCommandWiring } from '../commands/wiring';
import { useApp, useAppStore } from '../shared/app-state';
import { COMMANDS } from './command-table';
import { useHasBackLayer } from '../shared/back-layers';
import { ErrorBoundary } from './ErrorBoundary';
import { BarsContext, CardContext, JumpContext, ReaderPlaceContext, type BarsState, type CardState, type JumpState, type ReaderPlace } from '../shared/frame-context';
import { inertAttr } from './inert';
import { FocusExit, ReturnPill } from './later-parts';
import { useCompactLayout, useLayout } from '../shared/layout';
import { Overlays } from './Overlays';
import { lastColor } from '../shared/prefs';
import { usePrefs, useScriptureSize } from '../shared/prefs-provider';
import { useScreens } from './screens-context';
import type { AppView, FrameReaderSource, ReaderController, ReaderScreenProps, ReaderSelection, ReaderSnapshot, VerseCard } from '../shared/seams';
import { Splash, OPENING_SENTENCE } from './Splash';
import { useSplashDue } from './splash-delay';
import { ToastHost } from './ToastHost';
import { useBarsRoom, useBarsSlide } from './use-compact-bars';
import { useContinueOffer } from './use-continue-offer';
import { useContinuing } from './use-continuing';
import { useEngineEvents } from './use-engine-events';
import { useFirstRun } from './use-first-run';
import { useFocusHome } from './use-focus-home';
import { useFrameKeys } from './use-frame-keys';
import { useModalFocus } from './use-modal-focus';
import { useWayBack } from './use-way-back';

const VIEW_NAMES: Record<AppView, string> = {
  reader: 'Reader',
  topics: 'Topics',
  notes: 'Notes',
  search: 'Search Results',
  preface: 'Preface',
  aboutBsb: 'About the Berean Standard Bible',
};

export const SHELL_RUNNING_MARK = 'ostrane:shell-running';
const NO_PLACE: ReaderSnapshot = { verse: null, referenceText: null, historyDepth: 0 };
const nothingPublished = () => () => undefined;

/** The reader's one published value, or nothing before the reader is there. */
function useReaderSnapshot(controller: ReaderController | null): ReaderSnapshot {
  return useSyncExternalStore(controller?.subscribe ?? nothingPublished, controller?.getSnapshot ?? (() => NO_PLACE));
}

function withoutShare(c: ReaderController): ReaderController {
  if (c.share === undefined || getCapabilities().share) return c;
  const { share: _share, ...rest } = c;
  return rest;
}

function whenIdle(run: () => void): () => void {
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(run, { timeout: 2000 });
    return () => window.cancelIdleCallback(id);
  }
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
}

export interface ShellProps {
  /** The passage window's verse: such a window never continues reading, says nothing at start and opens no tour. */
  passageVerse: VerseId | null;
  /** The window's commands; made here unless a test hands one in. */
  registry?: CommandRegistry;
}

export function Shell({ passageVerse, registry: given }: ShellProps) {
  const [registry] = useState(() => given ?? new CommandRegistry());
  const { prefs, setPref, loaded, freshStore, effectiveMode, onBeforeReflow } = usePrefs();
  const layout = useLayout();
  const compact = useCompactLayout();
  const store = useAppStore();
  const { view, setView, overlay, setOverlay, focus, setFocus, toasts, toast, dismissToast, undoArmed, undoLatest } = useApp();
  const size = useScriptureSize();
  const screens = useScreens();
  const isMain = passageVerse === null;
  const splashDue = useSplashDue(!loaded);
  const [source] = useState<FrameReaderSource>(() => screens.createReaderSource());
  const rootRef = useRef<HTMLDivElement>(null);
  const mainRef = useRef<HTMLElement>(null);
  const topBarRef = useRef<HTMLDivElement>(null);
  const bottomBarRef = useRef<HTMLDivElement>(null);
  const dockRef = useRef<HTMLDivElement>(null);

  const [controller, setController] = useState<ReaderController | null>(null);
  const controllerSink = useCallback((c: ReaderController | null) => setController(c === null ? null : withoutShare(c)), []);
  const snapshot = useReaderSnapshot(controller);
  const [selection, setSelection] = useState<ReaderSelection | null>(null);
  const [verseCard, setVerseCard] = useState<VerseCard | null>(null);
  const [barsAway, setBarsAway] = useState(false);
  const [factsAsked, setFactsAsked] = useState(0);
  const [offerAsks, setOfferAsks] = useState(0);

  const clearReaderSelection = useCallback(() => {
    window.getSelection?.()?.removeAllRanges();
    setSelection(null);
    setVerseCard(null);
    controller?.clearCursor();
  }, [controller]);

  // Leaving the reader, by whatever route, puts its selection away.
  const previousView = useRef(view);
  useEffect(() => {
    const before = previousView.current;
    previousView.current = view;
    if (before === 'reader' && view !== 'reader') clearReaderSelection();
  }, [view, clearReaderSelection]);

  // Installed before the command wiring's dispatcher, so these presses are offered first.
  useFrameKeys(store);

  const showBars = useCallback(() => setBarsAway(false), []);
  const wayBack = useWayBack({ store, controller, snapshot, source, screens, clearSelection: clearReaderSelection, onJump: showBars });
  const { jumpToVerse } = wayBack;
  const engineJump = useCallback((verseId: VerseId) => jumpToVerse(verseId, undefined, undefined, true), [jumpToVerse]);
  const askOfferAgain = useCallback(() => setOfferAsks((n) => n + 1), []);
  useEngineEvents({ goToVerse: engineJump, everythingChanged: askOfferAgain });
  useContinueOffer(isMain, offerAsks, toast);
  const sayInfo = useCallback((m: string) => toast('info', m), [toast]);
  useContinuing({ isMain, controller, source, reference: snapshot.referenceText, say: sayInfo });
  const setFirstRun = useCallback((v: 'show' | 'dismissed') => setPref('app.firstRunStrip', v), [setPref]);
  useFirstRun({ isMain, store, loaded, freshStore, firstRun: prefs['app.firstRunStrip'], setFirstRun, source });

  // The benches time the page's start to here: the frame drawn with its preferences.
  useEffect(() => {
    if (loaded && performance.getEntriesByName(SHELL_RUNNING_MARK).length === 0) performance.mark(SHELL_RUNNING_MARK);
  }, [loaded]);

  // The screens the first chapter did not need load while the reader reads it.
  const chapterUp = snapshot.verse !== null;
  useEffect(() => (chapterUp ? whenIdle(screens.preload) : undefined), [chapterUp, screens]);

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
        controller?.holdPlace();
      }),
    [onBeforeReflow, controller],
  );

  // The command wiring.
  const modalOpen = (overlay.kind !== 'none' && overlay.kind !== 'palette') || store.get().verseSheet !== null;
  const setMode = useCallback((mode: 'light' | 'dark') => setPref('theme.mode', mode), [setPref]);
  const toggleFocus = useCallback(() => setFocus((f) => !f), [setFocus]);
  const togglePanel = useCallback(
    (panel: 'outline' | 'notesMargin') => setPref(panel === 'outline' ? 'panels.outline' : 'panels.notesMargin', (v) => !v),
    [setPref],
  );
  const setPresentation = useCallback((p: 'study' | 'read') => setPref('read.presentation', p), [setPref]);
  const columns = layout.columns;
  const goToView = useCallback(
    (target: AppView) => goToViewWith(target, { setOverlay, setView, windows: getCapabilities().windows, columns, openWindow, currentView: view }),
    [setOverlay, setView, columns, view],
  );
  const api = useMemo(() => getApi(), []);
  const refreshCommands = useCommandWiring(registry, {
    api,
    commands: COMMANDS,
    toast,
    setOverlay,
    goToView,
    currentView: view,
    modalOpen,
    toggleFocus,
    undoArmed,
    undoLatest,
    undoClock: store.undoClock,
    effectiveMode,
    setMode,
    togglePanel,
    stepTextSize: size.step,
    presentation,
    setPresentation,
    overrides: prefs['shortcuts.overrides'],
    reader: controller,
    preparePrint: screens.preparePrint,
  });

  // The palette's reference row.
  const goToText = controller?.goTo;
  useEffect(() => {
    const resolve = source.resolveReference;
    if (resolve === undefined) return;
    const { provider, dispose } = createReferenceProvider({ resolveReference: resolve, goTo: (text) => goToText?.(text), onSettled: registry.changed });
    const remove = registry.addProvider(provider);
    return () => {
      remove();
      dispose();
    };
  }, [registry, source, goToText]);

  const dialogUp = useModalFocus(store, mainRef);
  useFocusHome(store, mainRef);

  // Compact layout: the bars lie over the reading region, and their room is published.
  const barsOver = compact && view === 'reader';
  useBarsRoom(barsOver, { rootRef, topBarRef, bottomBarRef, dockRef }, [focus, loaded, wayBack.pill?.key ?? null]);
  useBarsSlide(barsOver && !dialogUp && verseCard === null && selection === null, setBarsAway);
  const toggleChrome = useCallback(() => {
    if (barsAway) setBarsAway(false);
    else setFocus((f) => !f);
  }, [barsAway, setFocus]);

  // Every announced success, and the end of its undo, makes the card ask its facts again.
  const onAnnouncement = useCallback(
    (message: string, undo?: () => unknown) => {
      const askAgain = () => setFactsAsked((n) => n + 1);
      askAgain();
      const onClick = () => {
        Promise.resolve().then(undo).catch(() => undefined).finally(askAgain);
      };
      toast('success', message, undo === undefined ? undefined : { label: 'Undo', onClick });
    },
    [toast],
  );

  const place = useMemo<ReaderPlace>(() => ({ controller, source, snapshot }), [controller, source, snapshot]);
  const card = useMemo<CardState>(() => ({ selection, verseCard, setVerseCard, factsAsked }), [selection, verseCard, factsAsked]);
  const jump = useMemo<JumpState>(() => ({ jumpOrigin: wayBack.jumpOrigin, jumpToVerse }), [wayBack.jumpOrigin, jumpToVerse]);
  const bars = useMemo<BarsState>(() => ({ barsAway, setBarsAway, toggleChrome }), [barsAway, toggleChrome]);
  // Zero-prop bars render again only when what they read changes, never because the shell did.
  const { AppBar, StatusStrip, ThumbBar } = useMemo(
    () => ({ AppBar: memo(screens.bars.appBar), StatusStrip: memo(screens.bars.statusStrip), ThumbBar: memo(screens.bars.thumbBar) }),
    [screens],
  );

  const readerProps: ReaderScreenProps = {
    source,
    prefs,
    scriptureSize: size.size,
    layout,
    panels: { outline: prefs['panels.outline'], notesMargin: prefs['panels.notesMargin'] },
    onTogglePanel: togglePanel,
    // The notes margin belongs to Study; Read has none.
    notesMargin: presentation === 'study' ? <screens.notesMargin /> : null,
    focus,
    barsAway,
    highlightColor: lastColor(prefs),
    active: view === 'reader',
    controllerRef: controllerSink,
    onNavigate: jumpToVerse,
    onOpenVerseSheet: (verseId, o) => store.openVerseSheet({ verseId, compose: o?.compose ?? false, ...(o?.at === undefined ? {} : { at: o.at }) }),
    onToggleChrome: toggleChrome,
    onAnnotationProblem: (m) => toast('error', m),
    onAnnouncement,
    onNotice: sayInfo,
    onTextSelection: setSelection,
    onVerseCard: setVerseCard,
    onSelectionChange: refreshCommands,
  };

  const ReaderScreen = screens.reader;
  const insideTopic = useHasBackLayer('viewInner');
  const showStrip = !focus && layout.columns > 1;
  const showThumb = !focus && compact;
  const ViewScreen = view === 'reader' || view === 'notes' ? undefined : screens.views[view];
  const pill = wayBack.pill;

  const provide = (children: React.ReactNode) => (
    <CommandRegistryProvider value={registry}>
      <ReaderPlaceContext.Provider value={place}>
        <CardContext.Provider value={card}>
          <JumpContext.Provider value={jump}>
            <BarsContext.Provider value={bars}>{children}</BarsContext.Provider>
          </JumpContext.Provider>
        </CardContext.Provider>
      </ReaderPlaceContext.Provider>
    </CommandRegistryProvider>
  );

  // The commands and the keyboard are already live while the preferences are still being read.
  if (!loaded) return provide(splashDue && <Splash status={OPENING_SENTENCE} />);

  return provide(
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
        <div ref={topBarRef} className="qw-chrome-bar-top" {...inertAttr(dialogUp)} onFocus={showBars}>
          <AppBar />
        </div>
      )}
      <main ref={mainRef} className="qw-chrome-main" aria-label={VIEW_NAMES[view]} aria-hidden={dialogUp ? true : undefined}>
        <ErrorBoundary>
          <div className="qw-chrome-reader" hidden={view !== 'reader'} {...inertAttr(view !== 'reader')}>
            <ReaderScreen {...readerProps} />
          </div>
          {compact && <div className="qw-chrome-fade" aria-hidden="true" />}
          {view !== 'reader' && !(view === 'topics' && layout.columns === 1 && insideTopic) && (
            <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-back" onClick={() => setView('reader')}>
              ← Reading
            </button>
          )}
          {ViewScreen !== undefined && <ViewScreen />}
        </ErrorBoundary>
      </main>
      {/* Below the reading region, so what stands here never lies over the text. */}
      <div ref={dockRef} className="qw-chrome-dock">
        <ToastHost toasts={toasts} onDismiss={dismissToast} />
        {pill !== null && (
          <div className="qw-chrome-dock-pill" {...inertAttr(dialogUp)}>
            <ReturnPill key={pill.key} label={pill.label} onReturn={pill.onReturn} {...(pill.onNext === undefined ? {} : { next: pill.next, onNext: pill.onNext })} />
          </div>
        )}
      </div>
      {showStrip && (
        <div className="qw-chrome-bar-strip" {...inertAttr(dialogUp)}>
          <StatusStrip />
        </div>
      )}
      {showThumb && (
        <div ref={bottomBarRef} className="qw-chrome-bar-bottom" {...inertAttr(dialogUp)} onFocus={showBars}>
          <ThumbBar />
        </div>
      )}
      {focus && <FocusExit onExit={() => setFocus(false)} rootRef={rootRef} />}
      <Overlays />
      <CommandPalette
        open={overlay.kind === 'palette'}
        onClose={() => setOverlay({ kind: 'none' })}
        onSearch={(query) => setOverlay({ kind: 'search', mode: 'search', query })}
        overrides={prefs['shortcuts.overrides']}
      />
    </div>,
  );
}
