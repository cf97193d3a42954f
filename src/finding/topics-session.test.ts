import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearTopicsSession,
  EMPTY_SESSION,
  FOLLOW_KEY,
  loadTopicsSession,
  markVisited,
  noteTopicFollow,
  OPEN_KEY,
  openTopicInWindow,
  parseFollow,
  readTopicFollow,
  readTopicRequest,
  SESSION_KEY,
  visitedIds,
  VISITED_KEY,
} from './topics-session';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

const place = { topicId: 7, scroll: [10, 'x', 20], citation: '7/7/2', top: 120 };

describe('loadTopicsSession', () => {
  it.each<[string, string | null, Partial<typeof EMPTY_SESSION>]>([
    ['absent', null, {}],
    ['not JSON', '{oops', {}],
    ['a list', '[1,2]', {}],
    ['a number', '42', {}],
    ['wrong types everywhere', JSON.stringify({ topicId: '7', trail: 'x', query: 3, peeks: {}, visited: [1], place: 'here', pages: 'p', readAll: true }), {}],
    ['lists keep their well-typed items', JSON.stringify({ topicId: 7, trail: [1, '2', 3, null], query: 'love', peeks: ['7/7/0', 1], visited: [null, '7/7/1'] }), { topicId: 7, trail: [1, 3], query: 'love', peeks: ['7/7/0'], visited: ['7/7/1'] }],
    ['a place read back is quiet, its scroll keeps numbers', JSON.stringify({ place }), { place: { topicId: 7, scroll: [10, 20], citation: '7/7/2', top: 120, quiet: true } }],
    ['a place without a citation is dropped', JSON.stringify({ place: { ...place, citation: 3 } }), {}],
    [
      'pages keep the entries whose place reads back',
      JSON.stringify({ readAll: 7, pages: [{ place, peeks: ['a', 2], readAll: 'yes' }, { place: { top: 1 } }, 'x', { place, readAll: true }] }),
      {
        readAll: 7,
        pages: [
          { place: { topicId: 7, scroll: [10, 20], citation: '7/7/2', top: 120, quiet: true }, peeks: ['a'], readAll: false },
          { place: { topicId: 7, scroll: [10, 20], citation: '7/7/2', top: 120, quiet: true }, peeks: [], readAll: true },
        ],
      },
    ],
  ])('%s', (_, raw, expected) => {
    if (raw !== null) localStorage.setItem(SESSION_KEY, raw);
    expect(loadTopicsSession()).toEqual({ ...EMPTY_SESSION, ...expected });
  });
});

describe('the follow', () => {
  const at = 1_000_000;
  it.each<[string, unknown, number, number, boolean]>([
    ['fresh, same verse', { citation: '1/1/0', verseId: 5, at }, 5, at + 9_999, true],
    ['at the edge', { citation: '1/1/0', verseId: 5, at }, 5, at + 10_000, true],
    ['stale', { citation: '1/1/0', verseId: 5, at }, 5, at + 10_001, false],
    ['from the future, within reach', { citation: '1/1/0', verseId: 5, at }, 5, at - 5_000, true],
    ['another verse', { citation: '1/1/0', verseId: 6, at }, 5, at, false],
    ['ill-typed', { citation: 1, verseId: 5, at }, 5, at, false],
    ['not an object', 'x', 5, at, false],
  ])('%s', (_, value, verse, now, fresh) => {
    expect(parseFollow(value, verse, now) !== null).toBe(fresh);
  });
  it('is written with the time and read back for its verse', () => {
    noteTopicFollow('3/4/1', 43003016);
    expect(readTopicFollow(43003016)?.citation).toBe('3/4/1');
    expect(readTopicFollow(43003017)).toBeNull();
  });
});

describe('the visited list', () => {
  it('keeps each key once, the latest last, and answers visited ids', () => {
    for (const k of ['1/1/0', '1/1/1', '2/1/0', '1/1/1']) markVisited(k);
    expect(JSON.parse(localStorage.getItem(VISITED_KEY)!)).toEqual(['1/1/0', '2/1/0', '1/1/1']);
    expect(visitedIds(['9/9/h'])).toEqual(new Set(['1/0', '1/1', '9/h']));
  });
  it('survives a storage whose writes throw, in the window’s own memory', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    markVisited('5/5/0');
    expect(visitedIds().has('5/0')).toBe(true);
  });
  it('is forgotten with the session at the main window’s start', () => {
    markVisited('1/1/0');
    localStorage.setItem(SESSION_KEY, '{}');
    localStorage.setItem(OPEN_KEY, '{}');
    localStorage.setItem(FOLLOW_KEY, '{}');
    clearTopicsSession();
    expect([SESSION_KEY, OPEN_KEY, FOLLOW_KEY, VISITED_KEY].map((k) => localStorage.getItem(k))).toEqual([null, null, null, null]);
    expect(visitedIds().size).toBe(0);
  });
});

describe('openTopicInWindow', () => {
  it.each<[string, () => Promise<string | null>, boolean, boolean]>([
    ['a window', () => Promise.resolve('topics'), true, true],
    ['no window', () => Promise.resolve(null), false, false],
    ['a failure', () => Promise.reject(new Error('no')), false, false],
  ])('%s', async (_, open, answer, kept) => {
    expect(await openTopicInWindow(12, open)).toBe(answer);
    expect(readTopicRequest()?.topicId === 12).toBe(kept);
  });
  it('answers false without asking when the request cannot be stored', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    const open = vi.fn(() => Promise.resolve('topics'));
    expect(await openTopicInWindow(12, open)).toBe(false);
    expect(open).not.toHaveBeenCalled();
  });
});
