// What the two windows share about the topical index, through the page's local storage. Storage
// is outside input: every read keeps only well-typed parts, every write may be refused, and only
// ids, keys, numbers and typed words are ever stored.
import { openWindow } from '../client';
import { clearVisited } from './topics-visited';
import {
  FOLLOW_KEY,
  isNum,
  isObj,
  OPEN_KEY,
  readStored,
  removeStored,
  SESSION_KEY,
  type SavedPage,
  type TopicPlace,
} from './topics-shared';
import { nums, texts, writeStored } from './topics-stored';

export { clearVisited, markVisited, visitedId, visitedIds, watchVisited, withVisited } from './topics-visited';
export {
  dropTopicFollow,
  FOLLOW_FRESH_MS,
  FOLLOW_KEY,
  LATE_FOLLOW_MS,
  OPEN_KEY,
  parseFollow,
  readTopicFollow,
  SESSION_KEY,
  TOPICS_MEMORY_KEYS,
  VISITED_KEY,
  watchTopicFollows,
  type SavedPage,
  type TopicFollow,
  type TopicPlace,
} from './topics-shared';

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
  return parseSession(readStored(SESSION_KEY));
}

export function saveTopicsSession(memory: StoredSession): boolean {
  const { topicId, trail, query, peeks, visited, place, pages, readAll } = memory;
  return writeStored(SESSION_KEY, { topicId, trail, query, peeks, visited, place, pages, readAll });
}

/** Run by the main window at its start: the index opens clean and nothing is ticked. */
export function clearTopicsSession(): void {
  removeStored(SESSION_KEY);
  removeStored(OPEN_KEY);
  removeStored(FOLLOW_KEY);
  clearVisited();
}

/** Asks the topics window to open a topic; false when the request could not be stored or no window came. */
export async function openTopicInWindow(topicId: number, open: typeof openWindow = openWindow): Promise<boolean> {
  if (!writeStored(OPEN_KEY, { topicId, at: Date.now() })) return false;
  let label: string | null = null;
  try {
    label = await open({ kind: 'topics' });
  } catch {
    label = null;
  }
  if (label === null) {
    removeStored(OPEN_KEY);
    return false;
  }
  return true;
}

export function readTopicRequest(): { topicId: number; at: number } | null {
  const v = readStored(OPEN_KEY);
  return isObj(v) && isNum(v.topicId) && isNum(v.at) ? { topicId: v.topicId, at: v.at } : null;
}

export function dropTopicRequest(): void {
  removeStored(OPEN_KEY);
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
  return writeStored(FOLLOW_KEY, { citation, verseId, at: Date.now() });
}
