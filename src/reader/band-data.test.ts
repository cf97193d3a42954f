import { afterEach, describe, expect, it, vi } from 'vitest';
import { fixtures } from '../../tests/support/chapters';
import type { ChapterResult } from '../client/records';
import { BandData } from './band-data';
import { toReaderBook, type CrossRefView, type ReaderSource } from './source';
import { buildSpine, seqOf } from './spine';

const spine = buildSpine(fixtures.books.map(toReaderBook));
const JOHN_3 = seqOf(spine, 43, 3);
const john3 = fixtures.chapters['43:3']!;

afterEach(() => vi.useRealTimers());

/** A source whose answers the test gives by hand, "book:chapter" → resolve. */
function handSource(extra: Partial<ReaderSource> = {}) {
  const answers = new Map<string, (r: ChapterResult) => void>();
  const asked: string[] = [];
  const source: ReaderSource = {
    books: async () => [],
    chapter: (b, c) => {
      asked.push(`${b}:${c}`);
      return new Promise((r) => answers.set(`${b}:${c}`, r));
    },
    ...extra,
  };
  return { source, answers, asked };
}

describe('the band data', () => {
  it('lets a late answer replace the ceiling’s failure, and asks once while a chapter is still coming', async () => {
    vi.useFakeTimers();
    const { source, answers, asked } = handSource();
    const data = new BandData(source);
    data.sync(spine, [JOHN_3]);
    vi.advanceTimersByTime(10_000);
    expect(data.getSnapshot().slots.get(JOHN_3)).toEqual({
      result: { status: 'unreadable', value: { reason: 'John 3 did not load. The source never answered.' } },
      timedOut: true,
    });
    data.sync(spine, [JOHN_3, JOHN_3 + 1]);
    expect(asked.filter((k) => k === '43:3')).toHaveLength(1);
    answers.get('43:3')!(john3);
    await vi.waitFor(() => expect(data.getSnapshot().slots.get(JOHN_3)).toEqual({ result: john3 }));
    expect(data.complete([JOHN_3])).toBe(true);
  });

  it('drops what leaves the band, ignores its late answer, and keeps cross-references that arrive after the band grew', async () => {
    const heads: ((r: CrossRefView[]) => void)[] = [];
    const { source, answers } = handSource({ crossRefs: () => new Promise((r) => heads.push(r)) });
    const data = new BandData(source);
    data.sync(spine, [JOHN_3 - 1, JOHN_3]);
    answers.get('43:3')!(john3);
    await vi.waitFor(() => expect(data.getSnapshot().slots.has(JOHN_3)).toBe(true));
    data.sync(spine, [JOHN_3, JOHN_3 + 1]);
    answers.get('43:2')!(fixtures.chapters['43:2']!);
    heads.forEach((answer, i) => answer(i === 0 ? [{ label: 'Genesis 22:1–10', target: 1022001, end: 1022010 }] : []));
    await vi.waitFor(() => expect(data.getSnapshot().crossRefs.get(JOHN_3)?.size).toBe(1));
    expect(data.getSnapshot().slots.has(JOHN_3 - 1)).toBe(false);
  });

  it('reads the chapters just outside an answered band ahead, and a band that reaches one takes it without asking again', async () => {
    vi.useFakeTimers();
    const { source, answers, asked } = handSource();
    const data = new BandData(source);
    data.sync(spine, [JOHN_3]);
    answers.get('43:3')!(john3);
    await vi.advanceTimersByTimeAsync(0);
    expect(asked).toEqual(['43:3']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(asked.sort()).toEqual(['43:2', '43:3', '43:4']);
    answers.get('43:4')!(fixtures.chapters['43:4'] ?? john3);
    await vi.advanceTimersByTimeAsync(0);
    expect(data.inHand(JOHN_3 + 1)).toBe(true);
    expect(data.inHand(JOHN_3 - 1)).toBe(false);
    data.sync(spine, [JOHN_3 + 1]);
    expect(data.getSnapshot().slots.get(JOHN_3 + 1)?.result.status).toBe('ok');
    expect(asked.filter((k) => k === '43:4')).toHaveLength(1);
    // A band made whole from what was read ahead reads on ahead of itself.
    await vi.advanceTimersByTimeAsync(1000);
    expect(asked).toContain('43:5');
  });

  it('holds an unreadable answer read ahead, but not as a chapter in hand', async () => {
    vi.useFakeTimers();
    const { source, answers } = handSource();
    const data = new BandData(source);
    data.sync(spine, [JOHN_3]);
    answers.get('43:3')!(john3);
    await vi.advanceTimersByTimeAsync(1000);
    answers.get('43:4')!({ status: 'unreadable', value: { reason: 'damaged' } });
    await vi.advanceTimersByTimeAsync(0);
    expect(data.inHand(JOHN_3)).toBe(true);
    expect(data.inHand(JOHN_3 + 1)).toBe(false);
  });
});
