import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { QuickSearchResult, TopicHit } from '../client/records';
import type { StudySource } from '../study/source';
import { SearchSheet, type SearchSheetProps } from './SearchSheet';
import { deferred } from '../shared/deferred.fixture';

beforeEach(() => {
  Element.prototype.scrollIntoView = () => undefined;
});
afterEach(cleanup);

const none: QuickSearchResult = { reference: null, suggestion: null, books: [], topics: [], verses: [], verseTotal: 0, notes: [] };
const answer = (over: Partial<QuickSearchResult>): QuickSearchResult => ({ ...none, ...over });
const exactJohn = answer({ reference: { status: 'exact', value: { range: { start: 43003016, end: 43003016 }, clamped: false } } });
const topics = (n: number): TopicHit[] => Array.from({ length: n }, (_, i) => ({ topicId: i + 1, path: `Love ${i + 1}` }));

function sheet(source: StudySource, props: Partial<SearchSheetProps> = {}) {
  const onLand = vi.fn();
  const onClose = vi.fn();
  render(<SearchSheet source={source} mode="search" onLand={onLand} onClose={onClose} {...props} />);
  const field = screen.getByRole('combobox');
  return { onLand, onClose, field };
}
const settle = () => act(async () => undefined);
const type = async (field: HTMLElement, text: string) => {
  fireEvent.change(field, { target: { value: text } });
  await settle();
};

describe('the search field says it is expanded only while there are rows to move to', () => {
  it.each<[string, QuickSearchResult, string]>([
    ['an invalid reference', answer({ reference: { status: 'invalid', value: { reason: { kind: 'noSuchChapter', value: { book: 'Jude', chapter: 2, chapters: 1 } } } } }), 'false'],
    ['topics drawn as text', answer({ topics: topics(1) }), 'false'],
    ['nothing at all', none, 'false'],
    ['a verse hit', answer({ verses: [{ verseId: 1, text: 'x', ranges: [] }], verseTotal: 1 }), 'true'],
  ])('%s', async (_, result, expanded) => {
    const { field } = sheet({ quickSearch: () => Promise.resolve(result) });
    await type(field, 'Jude 2:1');
    expect(field.getAttribute('aria-expanded')).toBe(expanded);
  });
});

describe('Return in the sheet', () => {
  it('lands on an answer that arrived but is not drawn yet', async () => {
    const d = deferred<QuickSearchResult>();
    const { field, onLand, onClose } = sheet({ quickSearch: () => d.promise }, { mode: 'goTo' });
    await type(field, 'John 3:16');
    d.resolve(exactJohn);
    // The answer's handler has run; React has not drawn it yet.
    await Promise.resolve();
    await Promise.resolve();
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    await settle();
    expect(onLand).toHaveBeenCalledWith(43003016, undefined, 'John 3:16');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('waits for the answer to the words typed, then lands once', async () => {
    const d = deferred<QuickSearchResult>();
    const { field, onLand } = sheet({ quickSearch: () => d.promise });
    await type(field, 'John 3:16');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onLand).not.toHaveBeenCalled();
    await act(async () => d.resolve(exactJohn));
    expect(onLand).toHaveBeenCalledTimes(1);
  });

  it('Shift+Return on an active verse row peeks at it instead of landing', async () => {
    const onPeek = vi.fn();
    const hit = { verseId: 43003016, text: 'For God so loved', ranges: [] };
    const { field, onLand } = sheet({ quickSearch: () => Promise.resolve(answer({ verses: [hit], verseTotal: 1 })), reference: () => Promise.resolve('John 3:16') }, { onPeek });
    await type(field, 'loved');
    fireEvent.keyDown(field, { key: 'ArrowDown' });
    fireEvent.keyDown(field, { key: 'Enter', shiftKey: true });
    expect(onLand).not.toHaveBeenCalled();
    expect(onPeek).toHaveBeenCalledWith(expect.objectContaining({ title: 'John 3:16', ranges: [{ start: 43003016, end: 43003016, context: true }], anchor: null }));
    expect(document.activeElement).toBe(field);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(onLand).toHaveBeenCalledWith(43003016, [], 'loved');
  });
});

describe('the sheet’s sections', () => {
  it('lists Recent while the field is empty, newest first as the engine gave them, each landing', async () => {
    const { onLand } = sheet({ quickSearch: () => Promise.resolve(none), recentPassages: () => Promise.resolve([{ verseId: 19023001, reference: 'Psalm 23:1' }, { verseId: 1001001, reference: 'Genesis 1:1' }]) });
    await settle();
    const recent = screen.getByRole('group', { name: 'Recent' });
    expect(within(recent).getAllByRole('option').map((o) => o.textContent)).toEqual(['Psalm 23:1', 'Genesis 1:1']);
    fireEvent.click(within(recent).getByRole('option', { name: 'Genesis 1:1' }));
    expect(onLand).toHaveBeenCalledWith(1001001, undefined, '');
  });

  it('says a refused Recent list in place', async () => {
    sheet({ quickSearch: () => Promise.resolve(none), recentPassages: () => Promise.reject(new Error('no history')) });
    await settle();
    expect(screen.getByText('Recent passages could not be read — no history')).toBeTruthy();
  });

  it('lists books and notes, each landing on its verse; the note excerpt as the engine cut it', async () => {
    const book = { number: 62, name: '1 John', refName: '1 John', abbrev: '1Jn', target: { start: 62001001, end: 62005021 } };
    const note = { noteId: 'n1', verseId: 43003016, excerpt: '…so loved the wor…', matchStart: 3, matchEnd: 8 };
    const { field, onLand } = sheet({ quickSearch: () => Promise.resolve(answer({ books: [book], notes: [note] })) });
    await type(field, 'jo');
    expect(Array.from(document.querySelectorAll('[role="group"]')).map((g) => g.getAttribute('aria-label'))).toEqual(['Books', 'Notes']);
    fireEvent.click(within(screen.getByRole('group', { name: 'Books' })).getByRole('option', { name: '1 John' }));
    expect(onLand).toHaveBeenLastCalledWith(62001001, undefined, 'jo');
    fireEvent.click(within(screen.getByRole('group', { name: 'Notes' })).getByRole('option', { name: '…so loved the wor…' }));
    expect(onLand).toHaveBeenLastCalledWith(43003016, undefined, 'jo');
  });

  it.each([
    ['a fine pointer', false, 4],
    ['a coarse pointer', true, 2],
  ])('draws the first topics under %s, then Show more topics draws them all', async (_, touch, cap) => {
    const { field } = sheet({ quickSearch: () => Promise.resolve(answer({ topics: topics(6) })) }, { touch, onOpenTopic: () => undefined });
    await type(field, 'love');
    const group = screen.getByRole('group', { name: 'Topics' });
    expect(within(group).getAllByRole('option').map((o) => o.textContent)).toEqual([...topics(cap).map((t) => t.path), 'Show more topics']);
    fireEvent.click(within(group).getByRole('option', { name: 'Show more topics' }));
    expect(within(group).getAllByRole('option')).toHaveLength(6);
  });

  it('draws a topic’s title as one run of text, its matching words marked', async () => {
    const { field } = sheet({ quickSearch: () => Promise.resolve(answer({ topics: [{ topicId: 7, path: 'Grace › of God' }] })) }, { onOpenTopic: () => undefined });
    await type(field, 'grace god');
    const option = within(screen.getByRole('group', { name: 'Topics' })).getByRole('option');
    expect(Array.from(option.childNodes).map((n) => n.nodeName)).toEqual(['SPAN']);
    expect([option.textContent, Array.from(option.querySelectorAll('mark')).map((m) => m.textContent)]).toEqual(['Grace › of God', ['Grace', 'God']]);
  });

  it('Clear empties the field, keeps focus in it and shows Recent again', async () => {
    const { field } = sheet({ quickSearch: () => Promise.resolve(answer({ topics: topics(1) })), recentPassages: () => Promise.resolve([{ verseId: 1001001, reference: 'Genesis 1:1' }]) });
    expect(screen.queryByRole('button', { name: 'Clear' })).toBeNull();
    await type(field, 'love');
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    await settle();
    expect((field as HTMLInputElement).value).toBe('');
    expect(document.activeElement).toBe(field);
    expect(screen.queryByRole('button', { name: 'Clear' })).toBeNull();
    expect(screen.getByRole('group', { name: 'Recent' })).toBeTruthy();
  });
});

describe('the sheet’s words by mode', () => {
  it.each([
    ['goTo', 'Go to a reference', 'Go to a reference…', 'go', 'Close Go to'],
    ['search', 'Search', 'Search the text…', 'search', 'Close search'],
  ] as const)('%s', async (mode, dialog, placeholder, key, close) => {
    const { field } = sheet({ quickSearch: () => Promise.resolve(none) }, { mode });
    expect(screen.getByRole('dialog', { name: dialog })).toBeTruthy();
    expect([field.getAttribute('aria-label'), field.getAttribute('placeholder'), field.getAttribute('enterkeyhint')]).toEqual([placeholder.slice(0, -1), placeholder, key]);
    expect(screen.getByRole('button', { name: close }).getAttribute('title')).toBe('Close');
    await settle();
  });
});
