// The main window's view of a citation followed in the topics window: the way back to that
// window and the next citation on its page. The follow and the engine's goToVerse may come in
// either order.
import { useSyncExternalStore } from 'react';
import { isTopicsWindowAddress, openWindow, passageWindowVerseId, subscribeOstraneEvents, type VerseId } from '../client';
import { TOPIC_PATH_MAX } from '../shared/sayings';
import type { TopicsTrip } from '../shared/seams';
import type { TopicMemory } from './topics-memory';
import { dropTopicFollow, LATE_FOLLOW_MS, readTopicFollow, watchTopicFollows, type TopicFollow } from './topics-shared';

interface Trip {
  serial: number;
  /** The trip's place in its topic, made once the memory's code has come. */
  memory: TopicMemory | null;
}

// The topic memory's code and the study seam come with a trip's first read, never with the first chapter.
let memoryCode: typeof import('./topics-memory') | null = null;

let trip: Trip | null = null;
let version = 0;
let lateWait: (() => void) | null = null;
const listeners = new Set<() => void>();

function notify(): void {
  version++;
  for (const l of Array.from(listeners)) l();
}

function stopWaiting(): void {
  lateWait?.();
  lateWait = null;
}

export function endTrip(): void {
  stopWaiting();
  if (trip === null) return;
  trip = null;
  notify();
}

function start(follow: TopicFollow): void {
  dropTopicFollow();
  const topicId = Number(follow.citation.split('/')[0]);
  if (!Number.isInteger(topicId)) return;
  const mine: Trip = { serial: follow.at, memory: null };
  trip = mine;
  notify();
  Promise.all([import('./topics-memory'), import('../study/window-source')]).then(
    ([code, { windowStudySource }]) => {
      memoryCode = code;
      if (trip !== mine) return;
      mine.memory = code.tripMemory(follow.citation, topicId, windowStudySource().source, () => trip === mine, notify);
    },
    // Without its code the way back stands without Next, as after a failed read.
    () => undefined,
  );
}

/** On a go-to request: a fresh follow for that verse starts a trip; else any trip ends and a late follow may still start one. */
export function beginTrip(verseId: VerseId): boolean {
  stopWaiting();
  const follow = readTopicFollow(verseId);
  if (follow !== null) {
    start(follow);
    return true;
  }
  endTrip();
  const unwatch = watchTopicFollows(() => {
    const late = readTopicFollow(verseId);
    if (late === null) return;
    stopWaiting();
    start(late);
  });
  const timer = setTimeout(stopWaiting, LATE_FOLLOW_MS);
  lateWait = () => {
    unwatch();
    clearTimeout(timer);
  };
  return false;
}

let subscribed = false;
function ensureSubscribed(): void {
  if (subscribed) return;
  subscribed = true;
  subscribeOstraneEvents((event) => {
    if (event.kind === 'goToVerse') beginTrip(event.value.verseId);
  });
}

// Only the main window takes a follow: a passage window hears the same goToVerse.
const isMainWindow = () => passageWindowVerseId(window.location.search) === null && !isTopicsWindowAddress(window.location.search);

export function useTopicsWindowTrip(): TopicsTrip {
  if (isMainWindow()) ensureSubscribed();
  useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => version,
  );
  const t = trip;
  const memory = t?.memory ?? null;
  const topic = memory?.shown?.topic ?? null;
  const path = topic?.path ?? null;
  const next = memory === null || memoryCode === null ? null : memoryCode.nextCitation(memory);
  return {
    active: t !== null,
    serial: t?.serial ?? 0,
    label: path !== null && path.length > 0 && [...path].length <= TOPIC_PATH_MAX ? path : 'Topics',
    next: next?.refText ?? null,
    advance: () => {
      if (t?.memory == null || memoryCode === null) return null;
      const n = memoryCode.nextCitation(t.memory);
      if (n === null) return null;
      memoryCode.advanceTo(t.memory, n);
      notify();
      return n.verseId;
    },
    back: () => {
      void openWindow({ kind: 'topics' }).catch(() => undefined);
    },
    end: endTrip,
  };
}
