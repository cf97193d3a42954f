// Layout facts from live media queries, never from a width read once.
import { createContext, useContext, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import type { LayoutFacts } from './seams';

export const PHONE_ON_ITS_SIDE = '(pointer: coarse) and (max-height: 559.98px)';
export const THREE_COLUMNS = '(min-width: 940px)';
export const TWO_COLUMNS = '(min-width: 760px)';
export const HOVER = '(hover: hover)';
export const COARSE = '(pointer: coarse)';
export const DARK_SCHEME = '(prefers-color-scheme: dark)';
/** A window under 560 px wide, or a coarse pointer on a screen under 560 px high. */
export const COMPACT = `(max-width: 559.98px), ${PHONE_ON_ITS_SIDE}`;

function mediaList(query: string): MediaQueryList | null {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
  return window.matchMedia(query);
}

export function matchesNow(query: string): boolean {
  return mediaList(query)?.matches ?? false;
}

function subscribeTo(query: string) {
  return (notify: () => void) => {
    const list = mediaList(query);
    if (list === null) return () => undefined;
    list.addEventListener('change', notify);
    return () => list.removeEventListener('change', notify);
  };
}

const subscribers = new Map<string, (notify: () => void) => () => void>();

export function useMediaQuery(query: string): boolean {
  let subscribe = subscribers.get(query);
  if (subscribe === undefined) {
    subscribe = subscribeTo(query);
    subscribers.set(query, subscribe);
  }
  return useSyncExternalStore(subscribe, () => matchesNow(query), () => false);
}

export function columnsFrom(phoneOnItsSide: boolean, three: boolean, two: boolean): 1 | 2 | 3 {
  if (phoneOnItsSide) return 1;
  if (three) return 3;
  if (two) return 2;
  return 1;
}

/** Answers the coarse-pointer query for components rendered outside the layout provider. */
export function useCoarsePointer(): boolean {
  return useMediaQuery(COARSE);
}

const LayoutContext = createContext<LayoutFacts | null>(null);

export function LayoutProvider({ children }: { children: ReactNode }) {
  const side = useMediaQuery(PHONE_ON_ITS_SIDE);
  const three = useMediaQuery(THREE_COLUMNS);
  const two = useMediaQuery(TWO_COLUMNS);
  const hover = useMediaQuery(HOVER);
  const coarse = useMediaQuery(COARSE);
  const value = useMemo<LayoutFacts>(
    () => ({ columns: columnsFrom(side, three, two), hover, coarse }),
    [side, three, two, hover, coarse],
  );
  return <LayoutContext.Provider value={value}>{children}</LayoutContext.Provider>;
}

export function useLayout(): LayoutFacts {
  const value = useContext(LayoutContext);
  if (value === null) throw new Error('useLayout needs a LayoutProvider');
  return value;
}

export function useCompactLayout(): boolean {
  return useMediaQuery(COMPACT);
}
