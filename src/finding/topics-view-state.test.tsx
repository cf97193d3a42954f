import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { Topic } from '../client/records';
import { topicsViewClosed, viewMemory } from './topics-view-memory';
import { markTopicsLeftByJump, useTopicsWayBack } from './topics-view-state';

const topic: Topic = { id: 7, path: 'Grace', name: 'Grace', depth: 0, entries: [], children: [] };

afterEach(() => topicsViewClosed());

function showTopic(): void {
  Object.assign(viewMemory, { topicId: 7, shown: { hits: null, topic, sections: null } });
  viewMemory.changed?.();
}

describe('the Topics view’s memory when the view goes', () => {
  it.each([
    ['left by a jump keeps the page for the way back', true, 'Grace'],
    ['left any other way forgets it', false, null],
  ] as const)('%s', (_, jumped, path) => {
    const { result } = renderHook(() => useTopicsWayBack());
    act(showTopic);
    expect(result.current.topicPath).toBe('Grace');
    act(() => {
      if (jumped) markTopicsLeftByJump();
      topicsViewClosed();
    });
    expect(result.current.topicPath).toBe(path);
  });

  it('spends the mark on the one departure it was made for', () => {
    const { result } = renderHook(() => useTopicsWayBack());
    act(showTopic);
    act(() => {
      markTopicsLeftByJump();
      topicsViewClosed();
    });
    act(() => topicsViewClosed());
    expect(result.current.topicPath).toBeNull();
  });
});
