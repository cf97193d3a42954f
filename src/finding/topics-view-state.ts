// The Topics view's memory for the window's life, kept apart from the view so the frame's way
// back reads it without loading the view. Leaving by a jump into the text keeps the memory, so
// returning finds the same page; any other departure forgets it.
import { useSyncExternalStore } from 'react';
import type { TopicsWayBack } from '../shared/seams';
import { advanceTo, emptyMemory, forgetTopic, nextCitation, type TopicMemory, type TopicOrigin } from './topics-memory';

export const viewMemory: TopicMemory = emptyMemory();
let memoryVersion = 0;
const memoryListeners = new Set<() => void>();
viewMemory.changed = () => {
  memoryVersion++;
  for (const l of Array.from(memoryListeners)) l();
};

/** The frame's way back into the view: named by the open topic, with the next citation. */
export function useTopicsWayBack(): TopicsWayBack {
  useSyncExternalStore(
    (l) => {
      memoryListeners.add(l);
      return () => memoryListeners.delete(l);
    },
    () => memoryVersion,
  );
  const topic = viewMemory.shown?.topic ?? null;
  const next = nextCitation(viewMemory);
  return {
    topicPath: topic !== null && topic.id === viewMemory.topicId ? topic.path : null,
    next: next?.refText ?? null,
    advance: () => {
      const n = nextCitation(viewMemory);
      if (n === null) return null;
      advanceTo(viewMemory, n);
      return n.verseId;
    },
  };
}

export interface NamedTopic {
  topicId: number;
  serial: number;
  origin?: TopicOrigin;
}

let named: NamedTopic | null = null;
let serial = 0;
const listeners = new Set<() => void>();

/** Opens the view at a topic (the caller shows the view), with a way back to where it was opened from. */
export function nameTopic(topicId: number, origin?: TopicOrigin): void {
  named = origin === undefined ? { topicId, serial: ++serial } : { topicId, serial: ++serial, origin };
  for (const l of Array.from(listeners)) l();
}

export function useNamedTopic(): NamedTopic | null {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => named,
  );
}

let leftByJump = false;

/** The view is being left by a jump into the text, from whichever route made it. */
export function markTopicsLeftByJump(): void {
  leftByJump = true;
}

/** The view went away: the memory stays only when a jump took the reader out. */
export function topicsViewClosed(): void {
  named = null;
  const keep = leftByJump;
  leftByJump = false;
  if (keep) return;
  forgetTopic(viewMemory);
  viewMemory.changed?.();
}
