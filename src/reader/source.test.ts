import { describe, expect, it, vi } from 'vitest';
import type { OstraneEvent } from '../client/records';
import { createApiReaderSource } from './source';
import { deferred } from '../shared/deferred.fixture';

describe('the API reader source', () => {
  it('shares one pending chapter-name call, evicts a rejection and keeps a null', async () => {
    const answers = [deferred<unknown>(), deferred<unknown>(), deferred<unknown>()];
    let n = 0;
    const call = vi.fn(() => answers[n++]!.promise);
    const src = createApiReaderSource(call, () => () => {});
    const a = src.chapterName!(19, 23);
    const b = src.chapterName!(19, 23);
    expect(call).toHaveBeenCalledTimes(1);
    expect(call).toHaveBeenCalledWith('formatChapter', { book: 19, chapter: 23, style: 'full' });
    answers[0]!.reject(new Error('busy'));
    await expect(a).rejects.toThrow('busy');
    await expect(b).rejects.toThrow('busy');
    const c = src.chapterName!(19, 23);
    expect(call).toHaveBeenCalledTimes(2);
    answers[1]!.resolve(null);
    expect(await c).toBeNull();
    expect(await src.chapterName!(19, 23)).toBeNull();
    expect(call).toHaveBeenCalledTimes(2);
  });

  it.each<[string, unknown, string]>([
    ['an error with a message', new Error('no such chapter'), 'no such chapter'],
    ['a plain string', 'the store is closed', 'the store is closed'],
    ['an empty string', '', 'This chapter could not be read.'],
    ['an object without a message', { code: 1 }, 'This chapter could not be read.'],
  ])('turns a chapter rejection with %s into an unreadable chapter', async (_, rejection, reason) => {
    const src = createApiReaderSource(() => Promise.reject(rejection), () => () => {});
    expect(await src.chapter(1, 1)).toEqual({ status: 'unreadable', value: { reason } });
  });

  it.each<[string, unknown, number | null]>([
    ['exact', { status: 'exact', value: { range: { start: 43003016, end: 43003018 }, clamped: false } }, 43003016],
    ['ambiguous', { status: 'ambiguous', value: { candidates: [] } }, null],
    ['invalid', { status: 'invalid', value: { reason: { kind: 'noCandidateFits', value: { tried: [] } } } }, null],
    ['null', null, null],
  ])('resolves a reference answered %s', async (_, answer, verse) => {
    const call = vi.fn(() => Promise.resolve(answer));
    const src = createApiReaderSource(call, () => () => {});
    expect(await src.resolveReference!('John 3:16-18')).toBe(verse);
    expect(call).toHaveBeenCalledWith('parseReference', { input: 'John 3:16-18' });
  });

  it('rounds and clamps outline levels', async () => {
    const entry = (level: number) => ({ id: level, level, marker: '', title: '', rangeText: '', startVerseId: null, endVerseId: null });
    const src = createApiReaderSource(() => Promise.resolve([0, 7, 2.6, 4].map(entry)), () => () => {});
    expect((await src.outline!(1)).map((e) => e.level)).toEqual([1, 6, 3, 4]);
  });

  it('forwards only annotationsChanged events, with their verse ids', () => {
    let deliver: (e: OstraneEvent) => void = () => {};
    const unsubscribe = vi.fn();
    const src = createApiReaderSource(
      () => Promise.resolve(null),
      (l) => {
        deliver = l;
        return unsubscribe;
      },
    );
    const seen: number[][] = [];
    const off = src.onAnnotationsChanged!((ids) => seen.push(ids));
    deliver({ kind: 'goToVerse', value: { verseId: 1 } });
    deliver({ kind: 'annotationsChanged', value: { verseIds: [43003016] } });
    deliver({ kind: 'annotationsChanged', value: { verseIds: [] } });
    off();
    expect(seen).toEqual([[43003016], []]);
    expect(unsubscribe).toHaveBeenCalledTimes(1);
  });
});
