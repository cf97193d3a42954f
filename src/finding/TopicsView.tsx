// The in-window Topics view: the panel over the frame's one topics memory. Leaving by following a
// citation keeps the memory, so returning finds the same page; any other departure forgets it.
import { useEffect, useRef, useSyncExternalStore } from 'react';
import type { VerseId } from '../client/records';
import { useFrame } from '../frame/frame-context';
import { useLayout } from '../frame/layout';
import type { StudySource } from '../study/source';
import { windowStudySource } from '../study/window-source';
import type { TopicsWayBack } from '../frame/seams';
import { advanceTo, emptyMemory, forgetTopic, nextCitation, type TopicMemory, type TopicOrigin } from './topics-memory';
import { TopicsPanel } from './TopicsPanel';

const viewMemory: TopicMemory = emptyMemory();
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
let named: { topicId: number; serial: number; origin?: TopicOrigin } | null = null;
let serial = 0;
const listeners = new Set<() => void>();

/** Opens the view at a topic (the caller shows the view), with a way back to where it was opened from. */
export function nameTopic(topicId: number, origin?: TopicOrigin): void {
  named = origin === undefined ? { topicId, serial: ++serial } : { topicId, serial: ++serial, origin };
  for (const l of Array.from(listeners)) l();
}

export interface TopicsScreenProps {
  source: StudySource;
  onNavigate: (verseId: VerseId) => void;
  initialTopicId?: number;
  memory: TopicMemory;
  phone: boolean;
  origin?: TopicOrigin;
}

export function TopicsScreen({ source, onNavigate, initialTopicId, memory, phone, origin }: TopicsScreenProps) {
  return (
    <div className="qw-chrome-topics">
      <TopicsPanel
        source={source}
        onOpenVerse={onNavigate}
        {...(initialTopicId === undefined ? {} : { initialTopicId })}
        title
        memory={memory}
        phone={phone}
        {...(origin === undefined ? {} : { origin })}
      />
    </div>
  );
}

export function TopicsView() {
  const frame = useFrame();
  const layout = useLayout();
  const { source } = windowStudySource();
  const pick = useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => named,
  );
  const followed = useRef(false);
  useEffect(
    () => () => {
      named = null;
      if (!followed.current) {
        forgetTopic(viewMemory);
        viewMemory.changed?.();
      }
    },
    [],
  );
  const onNavigate = (verseId: VerseId) => {
    followed.current = true;
    frame.jumpToVerse(verseId);
  };
  return (
    <TopicsScreen
      key={pick?.serial ?? 0}
      source={source}
      onNavigate={onNavigate}
      {...(pick === null ? {} : { initialTopicId: pick.topicId })}
      {...(pick?.origin === undefined ? {} : { origin: pick.origin })}
      memory={viewMemory}
      phone={layout.columns === 1}
    />
  );
}
