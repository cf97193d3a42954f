// The part of the two windows' shared topical memory that the main window needs from its start:
// the storage keys and the follow of a citation into the text. The visited list, the rest of the
// session and their writes (topics-stored.ts) load with the Topics screens.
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

export function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readStored(key: string): unknown {
  try {
    const raw = storage()?.getItem(key);
    return raw == null ? undefined : (JSON.parse(raw) as unknown);
  } catch {
    return undefined;
  }
}

export function removeStored(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // A refusing storage keeps the value; nothing else depends on it.
  }
}

export const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
export const isObj = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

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
  return parseFollow(readStored(FOLLOW_KEY), verseId, now);
}

export function dropTopicFollow(): void {
  removeStored(FOLLOW_KEY);
}

export function watchTopicFollows(handler: () => void): () => void {
  const onStorage = (e: StorageEvent) => {
    if (e.key === FOLLOW_KEY && e.newValue !== null) handler();
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}
