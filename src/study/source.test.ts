import { describe, expect, it, vi } from 'vitest';
import { createShellClient, type OstraneApi } from '../client';
import type { OstraneEvent } from '../client/records';
import { createStudySource, STUDY_METHODS, type StudySource } from './source';

function recording(answer: (name: string, args?: Record<string, unknown>) => unknown = () => null) {
  const calls: [string, unknown][] = [];
  const client = createShellClient((name, args) => {
    calls.push([name, args]);
    return Promise.resolve(answer(name, args));
  });
  return { client, calls };
}

const range = { startVerseId: 43003016, endVerseId: 43003018 };

describe('the study seam', () => {
  it.each<[string, (s: StudySource) => Promise<unknown> | undefined, string, unknown]>([
    ['quickSearch', (s) => s.quickSearch?.('love'), 'quickSearch', { q: 'love' }],
    ['searchVerses', (s) => s.searchVerses?.('love', 'canonical', 20, 10, 43, true), 'searchVerses', { q: 'love', sort: 'canonical', offset: 20, limit: 10, book: 43, wholeWords: true }],
    ['topic', (s) => s.topic?.(7), 'getTopic', { topicId: 7 }],
    ['topicsForVerse', (s) => s.topicsForVerse?.(43003016), 'getTopicsForVerse', { verseId: 43003016 }],
    ['searchTopics', (s) => s.searchTopics?.('faith', 5), 'searchTopics', { q: 'faith', limit: 5 }],
    ['topicLetters', (s) => s.topicLetters?.(), 'listTopicLetters', undefined],
    ['topicRoots', (s) => s.topicRoots?.('F'), 'listTopicRoots', { letter: 'F' }],
    ['topicSections', (s) => s.topicSections?.(9), 'listTopicSections', { topicId: 9 }],
    ['passage', (s) => s.passage?.(range), 'getPassage', { range }],
    ['reference', (s) => s.reference?.(43003016), 'formatReference', { range: { startVerseId: 43003016, endVerseId: 43003016 }, style: 'short' }],
    ['rangeReference', (s) => s.rangeReference?.({ start: 43003016, end: 43003018 }), 'formatReference', { range, style: 'full' }],
    ['listNotes', (s) => s.listNotes?.(range), 'listNotes', { range }],
    ['allNotes', (s) => s.allNotes?.(), 'listAllNotes', undefined],
    ['upsertNote', (s) => s.upsertNote?.({ id: null, target: { scope: 'book', book: 1 }, body: { kind: 'text', text: 'x' } }), 'upsertNote', { args: { id: null, target: { scope: 'book', book: 1 }, body: { kind: 'text', text: 'x' } } }],
    ['deleteNote', (s) => s.deleteNote?.('n1'), 'deleteNote', { id: 'n1' }],
    ['listHighlights', (s) => s.listHighlights?.(range), 'listHighlights', { range }],
    ['setHighlight', (s) => s.setHighlight?.({ startVerseId: 1001001, endVerseId: 1001001, color: 'sky' }), 'setHighlight', { args: { startVerseId: 1001001, endVerseId: 1001001, color: 'sky' } }],
    ['clearHighlight', (s) => s.clearHighlight?.(range), 'clearHighlight', { range }],
    ['listBookmarks', (s) => s.listBookmarks?.(), 'listBookmarks', undefined],
    ['setBookmark', (s) => s.setBookmark?.({ verseId: 1001001, label: '', on: true }), 'setBookmark', { args: { verseId: 1001001, label: '', on: true } }],
    ['recentPassages', (s) => s.recentPassages?.(), 'listRecentPassages', undefined],
    ['recordVisit', (s) => s.recordVisit?.(19023001), 'recordVisit', { verseId: 19023001 }],
    ['footnotes', (s) => s.footnotes?.(19023004), 'getFootnotes', { book: 19, chapter: 23 }],
  ])('%s sends %s', async (_member, use, name, args) => {
    const { client, calls } = recording((n) => (n === 'getFootnotes' ? [] : null));
    await use(createStudySource(client, () => () => undefined));
    expect(calls).toEqual([[name, args]]);
  });

  it('binds exactly the fixed commands, and has a member only where the client has the command', () => {
    const full = createStudySource(createShellClient(() => Promise.resolve(null)), () => () => undefined);
    expect(STUDY_METHODS).toHaveLength(21);
    const bare = createStudySource({ listNotes: () => Promise.resolve([]) } as Partial<OstraneApi>, () => () => undefined);
    expect(Object.keys(bare).sort()).toEqual(['listNotes', 'onAnnotationsChanged']);
    expect(Object.keys(full)).toContain('reference');
    expect(Object.keys(full)).toContain('footnotes');
  });

  it('keeps only the footnotes of the asked verse', async () => {
    const { client } = recording(() => [
      { id: 1, letter: 'a', verseId: 19023004, runs: [] },
      { id: 2, letter: 'b', verseId: 19023005, runs: [] },
    ]);
    expect((await createStudySource(client).footnotes!(19023004)).map((f) => f.letter)).toEqual(['a']);
  });

  it('memoises references per verse: pending shared, null kept, a failure forgotten', async () => {
    let fail = true;
    const format = vi.fn((range: { startVerseId: number }) => {
      if (range.startVerseId === 3) {
        if (fail) {
          fail = false;
          return Promise.reject(new Error('busy'));
        }
        return Promise.resolve('Genesis 1:3');
      }
      return Promise.resolve(range.startVerseId === 2 ? null : 'Genesis 1:1');
    });
    const s = createStudySource({ formatReference: format } as unknown as Partial<OstraneApi>);
    const [a, b] = [s.reference!(1), s.reference!(1)];
    expect(a).toBe(b);
    expect(await a).toBe('Genesis 1:1');
    expect(await s.reference!(2)).toBeNull();
    expect(await s.reference!(2)).toBeNull();
    await expect(s.reference!(3)).rejects.toThrow('busy');
    expect(await s.reference!(3)).toBe('Genesis 1:3');
    expect(format.mock.calls.map(([r]) => r.startVerseId)).toEqual([1, 2, 3, 3]);
    // A second seam (another window) has its own cache.
    const other = createStudySource({ formatReference: format } as unknown as Partial<OstraneApi>);
    await other.reference!(1);
    expect(format).toHaveBeenCalledTimes(5);
  });

  it('runs the change handler on every annotationsChanged event, whatever its verses', () => {
    let listener: ((e: OstraneEvent) => void) | null = null;
    const s = createStudySource({}, (l) => {
      listener = l;
      return () => {
        listener = null;
      };
    });
    const handler = vi.fn();
    const stop = s.onAnnotationsChanged!(handler);
    listener!({ kind: 'annotationsChanged', value: { verseIds: [] } });
    listener!({ kind: 'goToVerse', value: { verseId: 1 } });
    listener!({ kind: 'annotationsChanged', value: { verseIds: [1001001] } });
    expect(handler).toHaveBeenCalledTimes(2);
    stop();
    expect(listener).toBeNull();
  });
});
