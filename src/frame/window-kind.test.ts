import { afterEach, describe, expect, it, vi } from 'vitest';
import type { OstraneEvent } from '../client';
import { clearTopicsMemory, windowKind, withInjectedJump } from './window-kind';

afterEach(() => vi.useRealTimers());

describe('the window kind', () => {
  it.each<[string, boolean, string]>([
    ['', true, 'main'],
    ['?ref=19023001', true, 'passage'],
    ['?ref=19023001', false, 'main'],
    ['?ref=0', true, 'main'],
    ['?ref=12abc', true, 'main'],
    ['?view=topics', true, 'topics'],
    ['?view=topics&ref=19023001', true, 'topics'],
  ])('%j inside the shell: %s is %s', (search, inside, kind) => {
    expect(windowKind(search, inside)).toBe(kind);
  });
});

describe('the passage window’s own jump', () => {
  it('reaches the first subscription on a later task, once, and makes no call upstream', () => {
    vi.useFakeTimers();
    const upstreamClose = vi.fn();
    const upstream = vi.fn((_: (e: OstraneEvent) => void) => upstreamClose);
    const source = withInjectedJump(upstream, 19023001);
    const seen: OstraneEvent[] = [];
    const close = source((e) => seen.push(e));
    expect(seen).toEqual([]);
    vi.advanceTimersByTime(0);
    expect(seen).toEqual([{ kind: 'goToVerse', value: { verseId: 19023001 } }]);
    close();
    expect(upstreamClose).toHaveBeenCalledOnce();
    source((e) => seen.push(e));
    vi.advanceTimersByTime(10);
    expect(seen).toHaveLength(1);
    expect(upstream).toHaveBeenCalledTimes(2);
  });
});

it('clears only the Topics window’s keys, and survives a storage that refuses', () => {
  localStorage.setItem('ostrane.topics.open', '1');
  localStorage.setItem('ostrane.other', 'kept');
  clearTopicsMemory(['ostrane.topics.open', 'ostrane.topics.session']);
  expect([localStorage.getItem('ostrane.topics.open'), localStorage.getItem('ostrane.other')]).toEqual([null, 'kept']);
  const refusing = { removeItem: () => {
    throw new Error('denied');
  } } as unknown as Storage;
  expect(() => clearTopicsMemory(['a'], refusing)).not.toThrow();
});
