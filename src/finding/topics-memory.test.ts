import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Topic, TopicEntry, TopicSection } from '../client/records';
import { advanceTo, emptyMemory, nextCitation, type TopicMemory } from './topics-memory';
import { VISITED_KEY } from './topics-session';

afterEach(() => localStorage.clear());

const cite = (refText: string, start?: number): TopicEntry => ({ refText, targets: start === undefined ? [] : [{ label: refText, startVerseId: start, endVerseId: start }] });
const topic: Topic = { id: 1, path: 'Faith', name: 'Faith', depth: 0, entries: [], children: [] };
const sections: TopicSection[] = [
  { topicId: 1, path: 'Faith', entries: [cite('Heb 11:1', 58011001), cite('see Hope')] },
  { topicId: 2, path: 'Faith › Of Abraham', entries: [cite('Gen 15:6', 1015006)] },
];

function memoryAt(citation: string, over: Partial<TopicMemory> = {}): TopicMemory {
  return { ...emptyMemory(), topicId: 1, shown: { hits: null, topic, sections }, place: { topicId: 1, scroll: [], citation, top: 0 }, ...over };
}

describe('nextCitation', () => {
  it.each<[string, TopicMemory, ReturnType<typeof nextCitation>]>([
    ['skips a citation with no target, across sections', memoryAt('1/1/0'), { key: '1/2/0', verseId: 1015006, refText: 'Gen 15:6' }],
    ['none at the end of the page', memoryAt('1/2/0'), null],
    ['none when the key is not on the page', memoryAt('1/9/0'), null],
    ['none when the place is on another topic', memoryAt('1/1/0', { place: { topicId: 5, scroll: [], citation: '1/1/0', top: 0 } }), null],
    ['none without a place', memoryAt('1/1/0', { place: null }), null],
    ['the topic’s own entries when there are no sections', memoryAt('1/1/0', { shown: { hits: null, topic: { ...topic, entries: [cite('A 1:1', 1), cite('B 2:2', 2)] }, sections: null } }), { key: '1/1/1', verseId: 2, refText: 'B 2:2' }],
  ])('%s', (_, m, expected) => {
    expect(nextCitation(m)).toEqual(expected);
  });
});

describe('advanceTo', () => {
  it('moves the place to the next citation, loud, ticks it here and in the shared list, and tells the host', () => {
    const changed = vi.fn();
    const m = memoryAt('1/1/0', { changed });
    m.place = { ...m.place!, quiet: true };
    advanceTo(m, nextCitation(m)!);
    expect(m.place).toMatchObject({ citation: '1/2/0', quiet: false });
    expect(m.visited).toEqual(['1/2/0']);
    expect(JSON.parse(localStorage.getItem(VISITED_KEY)!)).toEqual(['1/2/0']);
    expect(changed).toHaveBeenCalledTimes(1);
  });
});
