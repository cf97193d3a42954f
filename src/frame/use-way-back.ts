// The jump into the text and the way back from it: where the jump was made from, the bar that
// returns there, and the rules that spend it whatever route changes the view or the overlay.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { VerseId } from '../client';
import type { AppStore } from '../shared/app-store';
import { wayBackLabel, type JumpOrigin } from '../shared/sayings';
import type { FrameReaderSource, Overlay, ReaderController, ReaderSnapshot, Screens, SpanPaint, TopicsTrip } from '../shared/seams';

const NO_PLACE: ReaderSnapshot = { verse: null, referenceText: null, historyDepth: 0 };
const RETURNABLE = new Set<Overlay['kind']>(['bookmarks', 'highlights', 'notes', 'search']);

export interface WayBackInputs {
  store: AppStore;
  controller: ReaderController | null;
  snapshot: ReaderSnapshot;
  source: FrameReaderSource;
  screens: Pick<Screens, 'useTopicsWayBack' | 'useTopicsWindowTrip' | 'topicsLeftByJump'>;
  /** Puts away the selection, the card and the cursor before the text moves. */
  clearSelection: () => void;
  onJump: () => void;
}

export interface WayBackPill {
  key: string;
  label: string;
  onReturn: () => void;
  next?: string;
  onNext?: () => void;
}

export interface WayBack {
  jumpOrigin: JumpOrigin | null;
  jumpToVerse: (verseId: VerseId, spans?: SpanPaint['span'][], from?: Overlay, fromEngine?: boolean) => void;
  /** The one bar to show, or null. */
  pill: WayBackPill | null;
}

interface PendingJump {
  verseId: VerseId;
  spans: SpanPaint[];
}

export function useWayBack({ store, controller, snapshot, source, screens, clearSelection, onJump }: WayBackInputs): WayBack {
  const [jumpOrigin, setJumpOrigin] = useState<JumpOrigin | null>(null);
  // The way back set by the latest go-to the engine asked for, which a trip from the topics window replaces.
  const [engineOrigin, setEngineOrigin] = useState<JumpOrigin | null>(null);
  const [pending, setPending] = useState<PendingJump | null>(null);
  const view = useSyncExternalStore(store.subscribe, () => store.get().view);
  const overlay = useSyncExternalStore(store.subscribe, () => store.get().overlay);

  // Leaving the reader, or moving between other views, ends the way back.
  const before = useRef({ view, overlay });
  useEffect(() => {
    const was = before.current;
    before.current = { view, overlay };
    if (was.view !== view && (was.view === 'reader' || view !== 'reader')) setJumpOrigin(null);
    // Opening a returnable overlay again, by any route, spends an overlay origin.
    if (was.overlay !== overlay && RETURNABLE.has(overlay.kind)) setJumpOrigin((o) => (o?.kind === 'overlay' ? null : o));
  }, [view, overlay]);

  // Back past the jump lands where it was made from: nothing is left to return to.
  useEffect(() => {
    if (jumpOrigin !== null && controller !== null && snapshot.historyDepth <= jumpOrigin.depthBefore && jumpOrigin.landed) setJumpOrigin(null);
  }, [jumpOrigin, snapshot.historyDepth, controller]);
  useEffect(() => {
    if (jumpOrigin !== null && !jumpOrigin.landed && snapshot.historyDepth > jumpOrigin.depthBefore) setJumpOrigin({ ...jumpOrigin, landed: true });
  }, [jumpOrigin, snapshot.historyDepth]);

  const jumpToVerse = useCallback(
    (verseId: VerseId, spans?: SpanPaint['span'][], from?: Overlay, fromEngine = false) => {
      clearSelection();
      const at = controller?.getSnapshot() ?? NO_PLACE;
      const depthBefore = at.historyDepth;
      const currentView = store.get().view;
      if (from !== undefined) {
        setJumpOrigin({ kind: 'overlay', overlay: from, depthBefore, place: at.referenceText, landed: false });
      } else if (currentView === 'reader') {
        // A way back that names a place names the one the next Back returns to.
        setJumpOrigin((o) => (o?.kind === 'overlay' && o.overlay.kind === 'search' && o.overlay.mode === 'goTo' ? { ...o, depthBefore, place: at.referenceText, landed: false } : o));
      } else {
        if (currentView === 'topics') screens.topicsLeftByJump();
        const origin: JumpOrigin = { kind: 'view', view: currentView, depthBefore, landed: false };
        if (fromEngine) setEngineOrigin(origin);
        setJumpOrigin(origin);
      }
      store.setView('reader');
      onJump();
      setPending({ verseId, spans: (spans ?? []).map((span) => ({ verseId, span })) });
      source.recordVisit?.(verseId)?.catch(() => undefined);
    },
    [clearSelection, controller, store, screens, source, onJump],
  );

  // One call down once the reader is there; the reader paints the spans after it lands.
  useEffect(() => {
    if (pending === null || controller === null) return;
    setPending(null);
    if (store.get().view !== 'reader') return;
    controller.jumpTo(pending.verseId, pending.spans.length > 0 ? { spans: pending.spans } : {});
  }, [pending, controller, store]);

  const topicsWayBack = screens.useTopicsWayBack();
  const fromTopics = jumpOrigin?.kind === 'view' && jumpOrigin.view === 'topics' ? topicsWayBack : null;
  const trip: TopicsTrip = screens.useTopicsWindowTrip();
  const tripShown = trip.active && view === 'reader' && jumpOrigin === null;
  // A new excursion or leaving the reader ends a trip from the topics window; the way back that
  // the trip's own go-to set (from another view) gives way to the trip's.
  useEffect(() => {
    if (!trip.active) return;
    if (jumpOrigin !== null && jumpOrigin === engineOrigin && view === 'reader') setJumpOrigin(null);
    else if (jumpOrigin !== null || view !== 'reader') trip.end();
  }, [trip, jumpOrigin, engineOrigin, view]);

  const nextCitation = useCallback(() => {
    const verseId = (tripShown ? trip.advance() : fromTopics?.advance()) ?? null;
    if (verseId === null || controller === null) return;
    clearSelection();
    controller.jumpTo(verseId, { push: false });
    source.recordVisit?.(verseId)?.catch(() => undefined);
  }, [fromTopics, trip, tripShown, clearSelection, controller, source]);

  const takeWayBack = useCallback(() => {
    const origin = jumpOrigin;
    if (origin === null) return;
    setJumpOrigin(null);
    if ((controller?.getSnapshot().historyDepth ?? 0) > origin.depthBefore) controller?.back();
    if (origin.kind === 'view') store.setView(origin.view);
    else if (!(origin.overlay.kind === 'search' && origin.overlay.mode === 'goTo' && origin.place)) store.setOverlay(origin.overlay);
  }, [jumpOrigin, controller, store]);

  let pill: WayBackPill | null = null;
  const label = view === 'reader' ? wayBackLabel(jumpOrigin, fromTopics?.topicPath ?? null) : null;
  if (label !== null && jumpOrigin !== null) {
    pill = { key: JSON.stringify({ ...jumpOrigin, landed: undefined }), label, onReturn: takeWayBack };
    if (fromTopics?.next != null) Object.assign(pill, { next: fromTopics.next, onNext: nextCitation });
  } else if (tripShown) {
    pill = { key: `trip-${trip.serial}`, label: trip.label, onReturn: trip.back };
    if (trip.next !== null) Object.assign(pill, { next: trip.next, onNext: nextCitation });
  }
  return { jumpOrigin, jumpToVerse, pill };
}
