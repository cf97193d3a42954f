// The in-window Topics view: the panel over the frame's one topics memory (topics-view-state.ts).
import { useEffect } from 'react';
import type { VerseId } from '../client/records';
import { useFrame } from '../shared/frame-context';
import { useLayout } from '../shared/layout';
import type { StudySource } from '../study/source';
import { windowStudySource } from '../study/window-source';
import type { TopicMemory, TopicOrigin } from './topics-memory';
import { TopicsPanel } from './TopicsPanel';
import { topicsViewClosed, viewMemory } from './topics-view-memory';
import { useNamedTopic } from './topics-view-state';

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
  const pick = useNamedTopic();
  useEffect(() => topicsViewClosed, []);
  // The frame marks the departure as a jump, so the page is kept for the way back.
  const onNavigate = (verseId: VerseId) => frame.jumpToVerse(verseId);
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
