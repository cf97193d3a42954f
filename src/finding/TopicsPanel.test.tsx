import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Topic, TopicHit } from '../client/records';
import type { StudySource } from '../study/source';
import { emptyMemory, forgetTopicsPlace, type TopicMemory } from './topics-memory';
import { VISITED_KEY, markVisited, visitedIds } from './topics-session';
import { TopicsPanel } from './TopicsPanel';
import { deferred } from '../shared/deferred.fixture';

// What jsdom lacks and the panel uses for placing the page.
beforeEach(() => {
  vi.stubGlobal('CSS', { escape: (s: string) => s });
  vi.stubGlobal('ResizeObserver', class { observe() {} disconnect() {} });
  Element.prototype.scrollTo = () => undefined;
});
afterEach(() => {
  vi.unstubAllGlobals();
  cleanup();
  localStorage.clear();
});

const hit = (topicId: number, path: string): TopicHit => ({ topicId, path });
const topicOf = (id: number, path: string, children: TopicHit[] = []): Topic => ({
  id,
  path,
  name: path,
  depth: 0,
  entries: [{ refText: 'Heb 11:1', targets: [{ label: 'Heb 11:1', startVerseId: 58011001, endVerseId: 58011001 }] }],
  children,
});
const topics: Record<number, Topic> = { 1: topicOf(1, 'Faith', [hit(2, 'Faith › Of Abraham')]), 2: topicOf(2, 'Faith › Of Abraham') };

function sourceWith(over: Partial<StudySource> = {}): StudySource {
  return {
    topic: (id) => Promise.resolve(topics[id]!),
    topicLetters: () => Promise.resolve([{ letter: 'A', count: 1 }, { letter: 'F', count: 1 }]),
    topicRoots: (l) => Promise.resolve(l === 'F' ? [hit(1, 'Faith')] : [hit(3, 'Aaron')]),
    searchTopics: () => Promise.resolve([hit(1, 'Faith')]),
    ...over,
  };
}

const settle = () => act(async () => undefined);
const trail = () => within(screen.getByRole('navigation', { name: 'Topic trail' }));

describe('the trail of a topic opened from the verse sheet', () => {
  it.each([
    ['one column', true, ['← Back to verse', 'All topics']],
    ['two columns', false, ['← Back to verse', '← All topics']],
  ])('in %s offers the way back to the verse and a way to the index that closes the topic', async (_, phone, labels) => {
    const back = vi.fn();
    render(<TopicsPanel source={sourceWith()} onOpenVerse={() => undefined} initialTopicId={1} phone={phone} origin={{ label: 'verse', back }} />);
    await settle();
    expect(trail().getAllByRole('button').map((b) => b.textContent)).toEqual(labels);
    fireEvent.click(trail().getByRole('button', { name: labels[1] }));
    await settle();
    expect(back).not.toHaveBeenCalled();
    expect(screen.queryByRole('heading', { level: 3 })).toBeNull();
    expect(screen.getByRole('radiogroup', { name: 'Topics A to Z' })).toBeTruthy();
  });

  it('goes back to the verse from its own button', async () => {
    const back = vi.fn();
    render(<TopicsPanel source={sourceWith()} onOpenVerse={() => undefined} initialTopicId={1} phone origin={{ label: 'verse', back }} />);
    await settle();
    fireEvent.click(trail().getByRole('button', { name: '← Back to verse' }));
    expect(back).toHaveBeenCalledTimes(1);
  });
});

describe('topic search', () => {
  it('shows only the answer for the words in the field, and Loading… until it comes', async () => {
    const asked = new Map<string, ReturnType<typeof deferred<TopicHit[]>>>();
    const searchTopics = (q: string) => {
      const d = deferred<TopicHit[]>();
      asked.set(q, d);
      return d.promise;
    };
    render(<TopicsPanel source={sourceWith({ searchTopics })} onOpenVerse={() => undefined} />);
    await settle();
    const field = screen.getByRole('searchbox', { name: 'Search topics' });
    fireEvent.change(field, { target: { value: 'fai' } });
    await act(async () => asked.get('fai')!.resolve([hit(1, 'Faith'), hit(4, 'Faithfulness')]));
    expect(screen.getByRole('status').textContent).toBe('2 results');
    fireEvent.change(field, { target: { value: 'fait' } });
    await settle();
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Faithfulness' })).toBeNull();
    expect(screen.getByText('Loading…')).toBeTruthy();
    await act(async () => asked.get('fait')!.resolve([]));
    expect(screen.getByRole('status').textContent).toBe('Nothing matches “fait”');
  });

  it.each<[string, number, string]>([
    ['none', 0, 'Nothing matches “grace”'],
    ['one', 1, '1 result'],
    ['a few', 3, '3 results'],
    ['59', 59, '59 results'],
    ['the limit', 60, 'Showing the first 60. More topics may match — add a word to narrow them.'],
  ])('counts %s', async (_, n, line) => {
    const list = Array.from({ length: n }, (_, i) => hit(100 + i, `Grace ${i}`));
    const searchTopics = vi.fn(() => Promise.resolve(list));
    render(<TopicsPanel source={sourceWith({ searchTopics })} onOpenVerse={() => undefined} />);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search topics' }), { target: { value: '  grace ' } });
    await settle();
    expect(searchTopics).toHaveBeenCalledWith('grace', 60);
    expect(screen.getByRole('status').textContent).toBe(line);
    expect(document.querySelectorAll('.qw-topicsw-list button')).toHaveLength(n);
  });
});

describe('Back to a page read back from storage', () => {
  const subKey = '1/2/h';
  const memory = (quiet: boolean): TopicMemory => ({
    ...emptyMemory(),
    topicId: 2,
    trail: [1],
    pages: [{ place: { topicId: 1, scroll: [], citation: subKey, top: 0, quiet }, peeks: [], readAll: false }],
  });
  const sections = () => Promise.resolve([
    { topicId: 1, path: 'Faith', entries: topics[1]!.entries },
    { topicId: 2, path: 'Faith › Of Abraham', entries: topics[2]!.entries },
  ]);

  it.each([
    ['a quiet place is not marked', true, null],
    ['a place the reader left from is marked', false, 'true'],
  ])('%s', async (_, quiet, mark) => {
    render(<TopicsPanel source={sourceWith({ topicSections: sections })} onOpenVerse={() => undefined} memory={memory(quiet)} />);
    await settle();
    fireEvent.click(trail().getByRole('button', { name: 'Back' }));
    await settle();
    expect(screen.getByRole('heading', { level: 3 }).textContent).toBe('Faith');
    expect(document.querySelector(`[data-topic-key="${subKey}"]`)!.getAttribute('data-followed')).toBe(mark);
  });
});

describe('forgetTopicsPlace', () => {
  it('forgets the letter last chosen and the followed citations', async () => {
    render(<TopicsPanel source={sourceWith()} onOpenVerse={() => undefined} />);
    await settle();
    fireEvent.click(screen.getByRole('radio', { name: 'F' }));
    await settle();
    cleanup();
    markVisited('1/1/0');
    forgetTopicsPlace();
    expect(visitedIds().size).toBe(0);
    expect(localStorage.getItem(VISITED_KEY) ?? '[]').toBe('[]');
    render(<TopicsPanel source={sourceWith()} onOpenVerse={() => undefined} />);
    await settle();
    expect(screen.getByRole('radio', { name: 'A' }).getAttribute('aria-checked')).toBe('true');
  });
});
