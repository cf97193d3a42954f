import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SearchPage } from '../client/records';
import type { StudySource } from '../study/source';
import { SearchScreen } from './SearchScreen';
import type { SearchParams } from './search-params';

afterEach(cleanup);

const LORD: SearchPage = {
  hits: [
    { verseId: 1002004, text: 'the LORD God made', ranges: [] },
    { verseId: 20001007, text: 'The fear of the LORD', ranges: [] },
  ],
  total: 6686,
  byBook: [
    { book: 1, name: 'Genesis', count: 165 },
    { book: 20, name: 'Proverbs', count: 87 },
  ],
};
const PROVERBS: SearchPage = { ...LORD, hits: [LORD.hits[1]!] };
const GOD: SearchPage = { hits: [LORD.hits[0]!], total: 4000, byBook: [{ book: 1, name: 'Genesis', count: 200 }] };

/** A search whose answers the test hands out one at a time. */
function heldSearch() {
  const asked: { args: unknown[]; answer: (p: SearchPage) => void }[] = [];
  const source = {
    searchVerses: (...args: unknown[]) => new Promise<SearchPage>((answer) => asked.push({ args, answer })),
  } as unknown as StudySource;
  return { source, asked };
}

const base: SearchParams = { query: 'lord', sort: 'canonical', book: null, wholeWords: false };
const view = (source: StudySource, params: SearchParams) => <SearchScreen source={source} params={params} onParams={() => undefined} onLand={() => undefined} />;

describe('the full search under a new question', () => {
  it.each<[string, Partial<SearchParams>, SearchPage, string]>([
    ['a book filter', { book: 20 }, PROVERBS, '87 in Proverbs · 6686 verses in all'],
    ['new words', { query: 'god' }, GOD, '4000 verses'],
    ['whole words only', { wholeWords: true }, LORD, '6686 verses'],
  ])('shows no list of the old question once %s is asked, then the new answer', async (_, change, next, line) => {
    const { source, asked } = heldSearch();
    const { container, rerender } = render(view(source, base));
    await act(async () => asked[0]!.answer(LORD));
    expect(screen.getByRole('status').textContent).toBe('6686 verses');

    // Every text the screen shows, caught as it is written, even if it is gone a moment later.
    const written: string[] = [];
    const note = (records: MutationRecord[]) => {
      for (const r of records) {
        if (r.type === 'characterData') written.push(r.target.textContent ?? '');
        for (const n of Array.from(r.addedNodes)) written.push(n.textContent ?? '');
      }
    };
    const watch = new MutationObserver(note);
    watch.observe(container, { subtree: true, childList: true, characterData: true });
    rerender(view(source, { ...base, ...change }));
    await act(async () => undefined);
    note(watch.takeRecords());
    watch.disconnect();
    expect(written.filter((t) => t.includes('in all') || /^\d+ verses$/.test(t) || t.includes('LORD'))).toEqual([]);
    expect(screen.getByText('Searching…')).toBeDefined();

    expect(asked).toHaveLength(2);
    await act(async () => asked[1]!.answer(next));
    expect(screen.getByRole('status').textContent).toBe(line);
    expect(container.querySelectorAll('.qw-chrome-verse-hit')).toHaveLength(next.hits.length);
  });
});
