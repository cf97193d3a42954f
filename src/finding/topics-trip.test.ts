import { afterEach, describe, expect, it, vi } from 'vitest';
import { beginTrip, endTrip } from './topics-trip';
import { FOLLOW_KEY } from './topics-session';

afterEach(() => {
  endTrip();
  localStorage.clear();
  vi.useRealTimers();
});

const follow = (verseId: number, at = Date.now()) => JSON.stringify({ citation: '10500/10521/0', verseId, at });
const arrive = (value: string) => {
  localStorage.setItem(FOLLOW_KEY, value);
  window.dispatchEvent(new StorageEvent('storage', { key: FOLLOW_KEY, newValue: value }));
};

describe('a trip from the topics window', () => {
  it('starts from a follow written before the request, and takes the follow away', () => {
    localStorage.setItem(FOLLOW_KEY, follow(14013008));
    expect(beginTrip(14013008)).toBe(true);
    expect(localStorage.getItem(FOLLOW_KEY)).toBeNull();
  });

  it.each<[string, number, number, boolean]>([
    ['a follow for the verse within the wait', 14013008, 1_000, true],
    ['a follow for another verse', 14013009, 1_000, false],
    ['a follow after the wait', 14013008, 2_500, false],
  ])('after the request: %s', (_, verse, after, starts) => {
    vi.useFakeTimers();
    expect(beginTrip(14013008)).toBe(false);
    vi.advanceTimersByTime(after);
    arrive(follow(verse));
    expect(localStorage.getItem(FOLLOW_KEY) === null).toBe(starts);
  });

  it('does not start from a stale follow', () => {
    localStorage.setItem(FOLLOW_KEY, follow(14013008, Date.now() - 20_000));
    expect(beginTrip(14013008)).toBe(false);
  });
});
