// The citations visited in the topical index, shared by the two windows through storage, with
// this window's own copy for a refusing storage.
import { readStored, removeStored, VISITED_KEY } from './topics-shared';
import { texts, writeStored } from './topics-stored';

let ownVisited: string[] | null = null;
const visitedListeners = new Set<() => void>();

function storedVisited(): string[] {
  const v = readStored(VISITED_KEY);
  if (Array.isArray(v)) return texts(v);
  return ownVisited ?? [];
}

function tellVisited(): void {
  for (const l of Array.from(visitedListeners)) l();
}

/** Moves the key to the end of the list (each key once, the latest last). */
export function withVisited(list: readonly string[], key: string): string[] {
  return [...list.filter((k) => k !== key), key];
}

export function markVisited(key: string): void {
  const next = withVisited(storedVisited(), key);
  ownVisited = next;
  writeStored(VISITED_KEY, next);
  tellVisited();
}

export function clearVisited(): void {
  ownVisited = [];
  removeStored(VISITED_KEY);
  tellVisited();
}

/** What follows a key's first "/": the same citation on whichever page it is drawn. */
export function visitedId(key: string): string {
  const i = key.indexOf('/');
  return i < 0 ? key : key.slice(i + 1);
}

export function visitedIds(extra: readonly string[] = []): Set<string> {
  return new Set([...storedVisited(), ...extra].map(visitedId));
}

export function watchVisited(handler: () => void): () => void {
  visitedListeners.add(handler);
  const onStorage = (e: StorageEvent) => {
    if (e.key === VISITED_KEY || e.key === null) handler();
  };
  window.addEventListener('storage', onStorage);
  return () => {
    visitedListeners.delete(handler);
    window.removeEventListener('storage', onStorage);
  };
}
