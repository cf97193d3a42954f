// Where a reader was in the topical index: what the panel reads when it mounts and writes as the
// reader moves, and the few operations the hosts run on it.
import type { Topic, TopicEntry, TopicHit, TopicSection, VerseId } from '../client/records';
import type { StudySource } from '../study/source';
import type { SavedPage, TopicPlace } from './topics-shared';
import { clearVisited, markVisited } from './topics-visited';

export interface TopicMemory {
  topicId: number | null;
  trail: number[];
  query: string;
  peeks: string[];
  shown: { hits: TopicHit[] | null; topic: Topic | null; sections: TopicSection[] | null } | null;
  place: TopicPlace | null;
  visited: string[];
  pages: SavedPage[];
  readAll: number | null;
  changed?: () => void;
}

export function emptyMemory(): TopicMemory {
  return { topicId: null, trail: [], query: '', peeks: [], shown: null, place: null, visited: [], pages: [], readAll: null };
}

export function forgetTopic(m: TopicMemory): void {
  Object.assign(m, { topicId: null, trail: [], query: '', peeks: [], shown: null, place: null, visited: [], pages: [], readAll: null });
}

/**
 * The place in its topic of a trip from the topics window, with the topic's page read into it:
 * `shown` is told once the page has come, while `current` still says the trip is the one shown.
 * A failed read leaves the way back without Next.
 */
export function tripMemory(citation: string, topicId: number, source: StudySource, current: () => boolean, shown: () => void): TopicMemory {
  const memory: TopicMemory = { ...emptyMemory(), topicId, place: { topicId, scroll: [], citation, top: 0 } };
  if (source.topic === undefined) return memory;
  const sections = source.topicSections === undefined ? Promise.resolve(null) : source.topicSections(topicId);
  Promise.all([source.topic(topicId), sections]).then(
    ([topic, secs]) => {
      if (!current()) return;
      memory.shown = { hits: null, topic, sections: secs };
      shown();
    },
    () => undefined,
  );
  return memory;
}

export interface NextCitation {
  key: string;
  verseId: VerseId;
  refText: string;
}

export interface TopicOrigin {
  label: string;
  back: () => void;
}

/** The sections a page shows: the engine's, or the topic's own entries as one. */
export function pageSections(topic: Topic, sections: TopicSection[] | null): TopicSection[] {
  if (sections !== null) return sections;
  return topic.entries.length > 0 ? [{ topicId: topic.id, path: topic.path, entries: topic.entries }] : [];
}

/** The citation after the place's one on its page that has a target. */
export function nextCitation(m: TopicMemory): NextCitation | null {
  const topic = m.shown?.topic ?? null;
  if (m.place === null || topic === null || m.place.topicId !== topic.id) return null;
  const all: { key: string; entry: TopicEntry }[] = [];
  for (const s of pageSections(topic, m.shown?.sections ?? null)) s.entries.forEach((entry, i) => all.push({ key: `${topic.id}/${s.topicId}/${i}`, entry }));
  const at = all.findIndex((c) => c.key === m.place!.citation);
  if (at < 0) return null;
  const next = all.slice(at + 1).find((c) => c.entry.targets.length > 0);
  if (next === undefined) return null;
  return { key: next.key, verseId: next.entry.targets[0]!.startVerseId, refText: next.entry.refText };
}

export function advanceTo(m: TopicMemory, next: NextCitation): void {
  if (m.place === null) return;
  m.place = { ...m.place, citation: next.key, quiet: false };
  if (!m.visited.includes(next.key)) m.visited = [...m.visited, next.key];
  markVisited(next.key);
  m.changed?.();
}

// The last letter chosen, for the window's life.
let lastLetter: string | null = null;

export function chosenLetter(): string | null {
  return lastLetter;
}

export function chooseLetter(letter: string): void {
  lastLetter = letter;
}

export function forgetTopicsPlace(): void {
  lastLetter = null;
  clearVisited();
}
