// The Topics view's memory for the window's life, kept apart from the view so the frame's way
// back reads it without the view mounted. Leaving by a jump into the text keeps the memory, so
// returning finds the same page; any other departure forgets it.
import { advanceTo, emptyMemory, forgetTopic, nextCitation, type TopicMemory } from './topics-memory';
import { memoryChanged, provideWayBack, viewLeft } from './topics-view-state';

export const viewMemory: TopicMemory = emptyMemory();
viewMemory.changed = memoryChanged;

provideWayBack(() => {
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
});

/** The view went away: the memory stays only when a jump took the reader out. */
export function topicsViewClosed(): void {
  if (viewLeft()) return;
  forgetTopic(viewMemory);
  viewMemory.changed?.();
}
