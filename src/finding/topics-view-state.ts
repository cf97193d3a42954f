// What the frame reads of the Topics view from the page's start: the topic the view is asked to
// open, whether a jump is taking the reader out of it, and the way back into it. The view's
// memory itself loads with the view and gives the way back once it has; before, there is none.
import { useSyncExternalStore } from 'react';
import type { TopicsWayBack } from '../shared/seams';
import type { TopicOrigin } from './topics-memory';

const NO_WAY_BACK: TopicsWayBack = { topicPath: null, next: null, advance: () => null };
let wayBack: (() => TopicsWayBack) | null = null;
let memoryVersion = 0;
const memoryListeners = new Set<() => void>();

/** The view's memory changed: the way back is read again. */
export function memoryChanged(): void {
  memoryVersion++;
  for (const l of Array.from(memoryListeners)) l();
}

/** The view's memory, as it loads, gives the reading of the way back into the view. */
export function provideWayBack(read: () => TopicsWayBack): void {
  wayBack = read;
  memoryChanged();
}

/** The frame's way back into the view: named by the open topic, with the next citation. */
export function useTopicsWayBack(): TopicsWayBack {
  useSyncExternalStore(
    (l) => {
      memoryListeners.add(l);
      return () => memoryListeners.delete(l);
    },
    () => memoryVersion,
  );
  return wayBack?.() ?? NO_WAY_BACK;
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

/** The view went away: the named topic is spent, and the answer says whether a jump took the reader out (the mark is spent too). */
export function viewLeft(): boolean {
  named = null;
  const jumped = leftByJump;
  leftByJump = false;
  return jumped;
}
