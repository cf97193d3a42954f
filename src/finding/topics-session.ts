// What the two windows share about the topical index, through the page's local storage. Storage
// is outside input: every read keeps only well-typed parts, every write may be refused, and only
// ids, keys, numbers and typed words are ever stored.
import { openWindow } from '../client';

export const SESSION_KEY = 'ostrane.topics.session';
export const OPEN_KEY = 'ostrane.topics.open';
export const FOLLOW_KEY = 'ostrane.topics.follow';
export const VISITED_KEY = 'ostrane.topics.visited';
export const TOPICS_MEMORY_KEYS = [SESSION_KEY, OPEN_KEY, FOLLOW_KEY, VISITED_KEY] as const;

export const FOLLOW_FRESH_MS = 10_000;
export const LATE_FOLLOW_MS = 2_000;

export interface TopicPlace {
  topicId: number;
  scroll: number[];
  citation: string;
  top: number;
  quiet?: boolean;
}

export interface SavedPage {
  place: TopicPlace;
  peeks: string[];
  readAll: boolean;
}

export interface StoredSession {
  topicId: number | null;
  trail: number[];
  query: string;
  peeks: string[];
  visited: string[];
  place: TopicPlace | null;
  pages: SavedPage[];
  readAll: number | null;
}

export const EMPTY_SESSION: StoredSession = { topicId: null, trail: [], query: '', peeks: [], visited: [], place: null, pages: [], readAll: null };

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function read(key: string): unknown {
  try {
    const raw = storage()?.getItem(key);
    return raw == null ? undefined : (JSON.parse(raw) as unknown);
  } catch {
    return undefined;
  }
}

function write(key: string, value: unknown): boolean {
  try {
    const s = storage();
    if (s === null) return false;
    s.setItem(key, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}

function remove(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // A refusing storage keeps the value; nothing else depends on it.
  }
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const isObj = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const nums = (v: unknown): number[] => (Array.isArray(v) ? v.filter(isNum) : []);
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

/** A stored place, always quiet when read back; null unless its topic, citation and top are typed. */
export function readPlace(v: unknown): TopicPlace | null {
  if (!isObj(v) || !isNum(v.topicId) || typeof v.citation !== 'string' || !isNum(v.top)) return null;
  return { topicId: v.topicId, scroll: nums(v.scroll), citation: v.citation, top: v.top, quiet: true };
}

export function parseSession(v: unknown): StoredSession {
  if (!isObj(v)) return { ...EMPTY_SESSION };
  const pages: SavedPage[] = [];
  if (Array.isArray(v.pages)) {
    for (const p of v.pages) {
      if (!isObj(p)) continue;
      const place = readPlace(p.place);
      if (place !== null) pages.push({ place, peeks: texts(p.peeks), readAll: p.readAll === true });
    }
  }
  return {
    topicId: isNum(v.topicId) ? v.topicId : null,
    trail: nums(v.trail),
    query: typeof v.query === 'string' ? v.query : '',
    peeks: texts(v.peeks),
    visited: texts(v.visited),
    place: readPlace(v.place),
    pages,
    readAll: isNum(v.readAll) ? v.readAll : null,
  };
}

export function loadTopicsSession(): StoredSession {
  return parseSession(read(SESSION_KEY));
}

export function saveTopicsSession(memory: StoredSession): boolean {
  const { topicId, trail, query, peeks, visited, place, pages, readAll } = memory;
  return write(SESSION_KEY, { topicId, trail, query, peeks, visited, place, pages, readAll });
}

/** Run by the main window at its start: the index opens clean and nothing is ticked. */
export function clearTopicsSession(): void {
  remove(SESSION_KEY);
  remove(OPEN_KEY);
  remove(FOLLOW_KEY);
  clearVisited();
}

/** Asks the topics window to open a topic; false when the request could not be stored or no window came. */
export async function openTopicInWindow(topicId: number, open: typeof openWindow = openWindow): Promise<boolean> {
  if (!write(OPEN_KEY, { topicId, at: Date.now() })) return false;
  let label: string | null = null;
  try {
    label = await open({ kind: 'topics' });
  } catch {
    label = null;
  }
  if (label === null) {
    remove(OPEN_KEY);
    return false;
  }
  return true;
}

export function readTopicRequest(): { topicId: number; at: number } | null {
  const v = read(OPEN_KEY);
  return isObj(v) && isNum(v.topicId) && isNum(v.at) ? { topicId: v.topicId, at: v.at } : null;
}

export function dropTopicRequest(): void {
  remove(OPEN_KEY);
}

export function watchTopicRequests(handler: () => void): () => void {
  const onStorage = (e: StorageEvent) => {
    if (e.key === OPEN_KEY && e.newValue !== null) handler();
  };
  window.addEventListener('storage', onStorage);
  window.addEventListener('focus', handler);
  return () => {
    window.removeEventListener('storage', onStorage);
    window.removeEventListener('focus', handler);
  };
}

export function noteTopicFollow(citation: string, verseId: number): boolean {
  return write(FOLLOW_KEY, { citation, verseId, at: Date.now() });
}

export interface TopicFollow {
  citation: string;
  verseId: number;
  at: number;
}

/** The follow when it is well-typed, names this verse and is fresh; else null. */
export function parseFollow(v: unknown, verseId: number, now: number): TopicFollow | null {
  if (!isObj(v) || typeof v.citation !== 'string' || !isNum(v.verseId) || !isNum(v.at)) return null;
  if (v.verseId !== verseId || Math.abs(now - v.at) > FOLLOW_FRESH_MS) return null;
  return { citation: v.citation, verseId: v.verseId, at: v.at };
}

export function readTopicFollow(verseId: number, now: number = Date.now()): TopicFollow | null {
  return parseFollow(read(FOLLOW_KEY), verseId, now);
}

export function dropTopicFollow(): void {
  remove(FOLLOW_KEY);
}

export function watchTopicFollows(handler: () => void): () => void {
  const onStorage = (e: StorageEvent) => {
    if (e.key === FOLLOW_KEY && e.newValue !== null) handler();
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}

// The visited list: shared through storage, with this window's own copy for a refusing storage.
let ownVisited: string[] | null = null;
const visitedListeners = new Set<() => void>();

function storedVisited(): string[] {
  const v = read(VISITED_KEY);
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
  write(VISITED_KEY, next);
  tellVisited();
}

export function clearVisited(): void {
  ownVisited = [];
  remove(VISITED_KEY);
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
