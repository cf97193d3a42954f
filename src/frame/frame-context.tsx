// What the frame shares with the screens and bars it mounts, beyond the application state.
import { createContext, useContext } from 'react';
import type { VerseId } from '../client';
import type { JumpOrigin } from './sayings';
import type { FrameReaderSource, Overlay, ReaderController, ReaderSelection, SpanPaint, VerseCard } from './seams';

export interface VerseSheetState {
  verseId: VerseId;
  compose: boolean;
  at?: 'note';
}

export interface FrameState {
  controller: ReaderController | null;
  source: FrameReaderSource;
  /** The reader's position as text, or null. */
  readerPosition: string | null;
  /** What the app bar shows as its reference. */
  headerReference: string | null;
  readerVerse: VerseId | null;
  shownVerse: VerseId | null;
  historyDepth: number;
  selection: ReaderSelection | null;
  verseCard: VerseCard | null;
  setVerseCard: (card: VerseCard | null) => void;
  verseSheet: VerseSheetState | null;
  openVerseSheet: (state: VerseSheetState) => void;
  closeVerseSheet: () => void;
  peekOpen: boolean;
  setPeekOpen: (open: boolean) => void;
  shareImage: { body: string; citation: string } | null;
  setShareImage: (v: { body: string; citation: string } | null) => void;
  jumpOrigin: JumpOrigin | null;
  /** Carries a jump into the text, remembering where it was made from. */
  jumpToVerse: (verseId: VerseId, spans?: SpanPaint['span'][], from?: Overlay) => void;
  /** Whether the phone bars are hidden by scrolling. */
  barsAway: boolean;
  setBarsAway: (away: boolean) => void;
  /** Toggles the bars, or Focus when the bars are not away (a tap on the text). */
  toggleChrome: () => void;
  /** Counts the successes announced (and undone): the selection card asks its facts again on each. */
  factsAsked: number;
}

export const FrameContext = createContext<FrameState | null>(null);

export function useFrame(): FrameState {
  const value = useContext(FrameContext);
  if (value === null) throw new Error('useFrame needs the application frame');
  return value;
}

export function useFrameOptional(): FrameState | null {
  return useContext(FrameContext);
}
