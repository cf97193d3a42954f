// The frame's one passage peek: mounted in its overlay slot, opened by the search surfaces.
import { useEffect, useMemo } from 'react';
import type { VerseId } from '../client';
import { useFrame } from '../shared/frame-context';
import { usePassagePeek, type PassageRead, type PeekRequest } from './peek';
import { windowStudySource } from './window-source';

let opener: ((request: PeekRequest) => void) | null = null;
// A peek asked for before the frame's slot was mounted, which the slot opens as it mounts.
let waiting: PeekRequest | null = null;

/** What a search row hands over: its ranges, a title and where its go button leads. */
export interface PeekAsk {
  title: string;
  ranges: { start: VerseId; end: VerseId; context?: boolean }[];
  anchor: HTMLElement | null;
  go: () => void;
}

/** The frame's peek opener. */
export function framePeekOpener(): (ask: PeekAsk) => void {
  return openFramePeek;
}

function openFramePeek(ask: PeekAsk): void {
  const request: PeekRequest = {
    title: ask.title,
    anchor: ask.anchor,
    ranges: ask.ranges.map((r) => ({ start: r.start, end: r.end, context: r.context === true })),
    onGo: () => ask.go(),
  };
  if (opener === null) waiting = request;
  else opener(request);
}

export function PeekSlot() {
  const frame = useFrame();
  const { source } = windowStudySource();
  const read = source.passage;
  const passage = useMemo<PassageRead | undefined>(
    () => (read === undefined ? undefined : (first, last) => read({ startVerseId: first, endVerseId: last })),
    [read],
  );
  const peek = usePassagePeek(passage);
  const { setPeekOpen, peekOpen } = frame;
  const { open, close, isOpen } = peek;
  useEffect(() => {
    const mine = (request: PeekRequest) => {
      // Opening the peek closes the verse sheet (the frame keeps only one of the two), once the sheet lets it.
      if (setPeekOpen(true)) open(request);
    };
    opener = mine;
    const asked = waiting;
    waiting = null;
    if (asked !== null) mine(asked);
    return () => {
      if (opener === mine) opener = null;
    };
  }, [open, setPeekOpen]);
  // The verse sheet opened over it: the peek goes. The peek closed itself: the frame learns it.
  useEffect(() => {
    if (!peekOpen && isOpen) close();
  }, [peekOpen, isOpen, close]);
  useEffect(() => {
    if (peekOpen && !isOpen) setPeekOpen(false);
  }, [peekOpen, isOpen, setPeekOpen]);
  return <>{peek.node}</>;
}
