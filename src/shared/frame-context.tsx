// What the frame shares with the screens and bars it mounts, split by what changes together:
// the reader's place, the card over a selection, the jump and its way back, and the bars. A
// screen reads only the parts it needs, so a cursor move does not render the bars again.
import { createContext, useContext, useSyncExternalStore } from 'react';
import type { VerseId } from '../client';
import { useAppStore, useAppStoreOptional } from './app-state';
import { AppStore, type SharedImage, type VerseSheetState } from './app-store';
import type { JumpOrigin } from './sayings';
import type { FrameReaderSource, Overlay, ReaderController, ReaderSelection, ReaderSnapshot, SpanPaint, VerseCard } from './seams';

export type { VerseSheetState } from './app-store';

export interface ReaderPlace {
  controller: ReaderController | null;
  source: FrameReaderSource;
  /** The reader's one published value: verse, reference text, history depth. */
  snapshot: ReaderSnapshot;
}

export interface CardState {
  selection: ReaderSelection | null;
  verseCard: VerseCard | null;
  setVerseCard: (card: VerseCard | null) => void;
  /** Counts the successes announced (and undone): the selection card asks its facts again on each. */
  factsAsked: number;
}

export interface JumpState {
  jumpOrigin: JumpOrigin | null;
  /** Carries a jump into the text, remembering where it was made from. */
  jumpToVerse: (verseId: VerseId, spans?: SpanPaint['span'][], from?: Overlay) => void;
}

export interface BarsState {
  /** Whether the phone bars are hidden by scrolling. */
  barsAway: boolean;
  setBarsAway: (away: boolean) => void;
  /** Toggles the bars, or Focus when the bars are not away (a tap on the text). */
  toggleChrome: () => void;
}

export const ReaderPlaceContext = createContext<ReaderPlace | null>(null);
export const CardContext = createContext<CardState | null>(null);
export const JumpContext = createContext<JumpState | null>(null);
export const BarsContext = createContext<BarsState | null>(null);

function need<T>(value: T | null, what: string): T {
  if (value === null) throw new Error(`${what} needs the application frame`);
  return value;
}

export const useReaderPlace = (): ReaderPlace => need(useContext(ReaderPlaceContext), 'useReaderPlace');
export const useCard = (): CardState => need(useContext(CardContext), 'useCard');
export const useJump = (): JumpState => need(useContext(JumpContext), 'useJump');
export const useBars = (): BarsState => need(useContext(BarsContext), 'useBars');

/** Everything at once, for a screen that uses most of it; it renders again on any change. */
export interface FrameState extends ReaderPlace, CardState, JumpState, BarsState {
  /** The reader's position as text, or null. */
  readerPosition: string | null;
  readerVerse: VerseId | null;
  historyDepth: number;
  verseSheet: VerseSheetState | null;
  openVerseSheet: (state: VerseSheetState) => boolean;
  closeVerseSheet: () => void;
  peekOpen: boolean;
  setPeekOpen: (open: boolean) => boolean;
  shareImage: SharedImage | null;
  setShareImage: (v: SharedImage | null) => void;
}

export function useFrame(): FrameState {
  const frame = useFrameOptional();
  if (frame === null) throw new Error('useFrame needs the application frame');
  return frame;
}

export function useFrameOptional(): FrameState | null {
  const place = useContext(ReaderPlaceContext);
  const card = useContext(CardContext);
  const jump = useContext(JumpContext);
  const bars = useContext(BarsContext);
  const store = useAppStoreOptional();
  const live = store ?? IDLE;
  const snapshot = useSyncExternalStore(live.subscribe, live.get);
  if (place === null || card === null || jump === null || bars === null || store === null) return null;
  return {
    ...place,
    ...card,
    ...jump,
    ...bars,
    readerPosition: place.snapshot.referenceText,
    readerVerse: place.snapshot.verse,
    historyDepth: place.snapshot.historyDepth,
    verseSheet: snapshot.verseSheet,
    peekOpen: snapshot.peekOpen,
    shareImage: snapshot.shareImage,
    openVerseSheet: store.openVerseSheet,
    closeVerseSheet: store.closeVerseSheet,
    setPeekOpen: store.setPeekOpen,
    setShareImage: store.setShareImage,
  };
}

const IDLE = new AppStore();

/** The verse sheet's guard, which the sheet fills while it is open. */
export function useSheetGuard() {
  return useAppStore().sheetGuard;
}
