// The full search screen's parameters, kept for the page's life so that they outlive a landing
// in the text and a return through the Search Results view.
import { useSyncExternalStore } from 'react';

export type SearchSort = 'canonical' | 'relevance';

export interface SearchParams {
  query: string;
  sort: SearchSort;
  book: number | null;
  wholeWords: boolean;
}

export const EMPTY_SEARCH: SearchParams = Object.freeze({ query: '', sort: 'canonical', book: null, wholeWords: false });

let current: SearchParams = EMPTY_SEARCH;
const listeners = new Set<() => void>();

export function searchParams(): SearchParams {
  return current;
}

export function setSearchParams(next: SearchParams): void {
  if (next === current) return;
  current = next;
  for (const l of Array.from(listeners)) l();
}

export function useSearchParams(): SearchParams {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => current,
    () => current,
  );
}
