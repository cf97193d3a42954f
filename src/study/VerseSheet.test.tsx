import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(cleanup);
import type { Bookmark, Highlight, Note, OstraneApi } from '../client';
import { AppProvider, useApp } from '../shared/app-state';
import type { StudySource } from './source';
import { VerseSheet } from './VerseSheet';

const V = 43003016;
const mark = (color: string): Highlight => ({ id: 'h1', anchor: { verseId: V, quote: 'For God', contentSha256: 'd', span: null }, color, updatedAt: 1, deleted: false, stale: false });
const hostile = '<img src=x onerror=alert(1)> &amp; one\ntwo';

function fakes(over: Partial<StudySource> = {}, clientOver: Partial<OstraneApi> = {}) {
  const source: StudySource = {
    reference: () => Promise.resolve('John 3:16'),
    passage: () => Promise.resolve({ range: { start: V, end: V }, reference: 'John 3:16', verses: [{ verseId: V, reference: 'John 3:16', text: 'For God so loved the world', omitted: false }] }),
    listHighlights: () => Promise.resolve([mark('sky')]),
    setHighlight: (a) => Promise.resolve([mark(a.color)]),
    clearHighlight: () => Promise.resolve(1),
    listNotes: () => Promise.resolve([]),
    upsertNote: (a) => Promise.resolve({ id: 'n1', anchor: { scope: 'verse', anchor: { verseId: V, quote: '', contentSha256: '', span: null } }, body: a.body, updatedAt: 1, deleted: false, stale: false } as Note),
    deleteNote: () => Promise.resolve(true),
    footnotes: () => Promise.resolve([{ id: 1, letter: 'a', verseId: V, runs: [{ kind: 'text', value: hostile }, { kind: 'italic', value: 'Or' }, { kind: 'ref', value: { label: 'Gen 1:1', target: null } }] }]),
    topicsForVerse: () => Promise.resolve(Array.from({ length: 12 }, (_, i) => ({ topicId: i + 1, path: `Topic ${i + 1}` }))),
    ...over,
  };
  const client: Partial<OstraneApi> = {
    listBookmarks: () => Promise.resolve([] as Bookmark[]),
    setBookmark: (a) => Promise.resolve(a.on ? ({ id: 'b1', verseId: a.verseId, label: a.label, reference: 'John 3:16', preview: '', updatedAt: 1, deleted: false } as Bookmark) : null),
    ...clientOver,
  };
  return { source, client };
}

async function open(over: Partial<StudySource> = {}, clientOver: Partial<OstraneApi> = {}, props: Partial<Parameters<typeof VerseSheet>[0]> = {}) {
  const { source, client } = fakes(over, clientOver);
  const onClose = vi.fn();
  const view = render(<VerseSheet verseId={V} source={source} client={client} onClose={onClose} {...props} />);
  await act(async () => undefined);
  return { ...view, onClose };
}
const sectionOf = (key: string) => document.querySelector<HTMLElement>(`[data-verse-section="${key}"]`)!;

describe('the verse sheet', () => {
  it('shows seven sections in order, its title and words from the engine', async () => {
    await open({}, {}, { onOpenWindow: () => undefined, onCopy: () => undefined });
    expect(Array.from(document.querySelectorAll('[data-verse-section]')).map((s) => s.getAttribute('aria-label'))).toEqual([
      'Highlight',
      'Note',
      'Bookmark',
      'Copy',
      'Open in window',
      'Footnotes',
      'Topics',
    ]);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('John 3:16');
    expect(document.querySelector('.qw-chrome-verse-quote-text')?.textContent).toBe('For God so loved the world');
    expect(within(sectionOf('highlight')).getByRole('button', { name: 'Sky highlight' }).getAttribute('aria-pressed')).toBe('true');
    expect(within(sectionOf('copy')).getByText('Sharing is not available in this build.')).toBeTruthy();
  });

  it.each<[string, Partial<StudySource>, Partial<OstraneApi>, string, string]>([
    ['the highlight', { listHighlights: () => Promise.reject(new Error('no store')) }, {}, 'highlight', 'This verse’s highlight could not be read. no store'],
    ['the bookmarks', {}, { listBookmarks: () => Promise.reject(new Error('')) }, 'bookmark', 'Your bookmarks could not be read. The core gave no reason.'],
    ['the notes', { listNotes: () => Promise.reject(new Error('gone')) }, {}, 'note', 'The notes on this verse could not be read. gone'],
  ])('says a failed read of %s in its section and disables nothing else', async (_, over, clientOver, key, sentence) => {
    await open(over, clientOver);
    expect(within(sectionOf(key)).getByRole('alert').textContent).toBe(sentence);
    const others = Array.from(document.querySelectorAll('[data-verse-section] [role="alert"]'));
    expect(others).toHaveLength(1);
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('John 3:16');
  });

  it('falls back quietly when decorative reads fail', async () => {
    const fail = () => Promise.reject(new Error('x'));
    await open({ reference: fail, passage: fail, footnotes: fail, topicsForVerse: fail });
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('This verse');
    expect(document.querySelector('.qw-chrome-verse-quote-text')).toBeNull();
    expect(within(sectionOf('footnotes')).getByText('No footnotes on this verse.')).toBeTruthy();
    expect(within(sectionOf('topics')).getByText('No topics cite this verse.')).toBeTruthy();
    expect(document.querySelectorAll('[role="alert"]')).toHaveLength(0);
  });

  it('paints what the engine answered: an empty answer marks nothing and leaves the palette unpressed', async () => {
    const onColorUsed = vi.fn();
    await open({ listHighlights: () => Promise.resolve([]), setHighlight: () => Promise.resolve([]) }, {}, { onColorUsed });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Rose highlight' })));
    expect(within(sectionOf('highlight')).getByRole('status').textContent).toBe('Nothing was marked.');
    expect(document.querySelectorAll('.qw-chrome-swatch[aria-pressed="true"]')).toHaveLength(0);
    expect(onColorUsed).not.toHaveBeenCalled();
  });

  it('keeps focus in the sheet when the pressed Remove highlight goes with the mark', async () => {
    let marks = [mark('sky')];
    await open({ listHighlights: () => Promise.resolve(marks), clearHighlight: () => ((marks = []), Promise.resolve(1)) });
    const remove = within(sectionOf('highlight')).getByRole('button', { name: 'Remove highlight' });
    remove.focus();
    fireEvent.click(remove);
    await act(async () => undefined);
    expect(within(sectionOf('highlight')).queryByRole('button', { name: 'Remove highlight' })).toBeNull();
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Amber highlight');
  });

  it('shows five topics and "Show more topics", then all, with no count anywhere', async () => {
    await open();
    const topics = sectionOf('topics');
    expect(within(topics).getAllByRole('listitem')).toHaveLength(5);
    expect(topics.textContent).not.toMatch(/\b(12|7)\b/);
    fireEvent.click(within(topics).getByRole('button', { name: 'Show more topics' }));
    expect(within(topics).getAllByRole('listitem')).toHaveLength(12);
    expect(within(topics).queryByRole('button', { name: 'Show more topics' })).toBeNull();
  });

  it('draws footnote runs as text: markup stays literal and a reference is never a link', async () => {
    await open();
    const fn = sectionOf('footnotes');
    expect(fn.querySelector('img')).toBeNull();
    expect(fn.querySelector('a')).toBeNull();
    expect(fn.textContent).toContain(hostile);
    expect(fn.querySelector('.qw-chrome-fn-ref')?.textContent).toBe('Gen 1:1');
    expect(fn.querySelector('em')?.textContent).toBe('Or');
  });

  it('asks before closing over an unsaved note, from the close button and from Escape', async () => {
    const { onClose } = await open({}, {}, { compose: true });
    const box = document.querySelector<HTMLTextAreaElement>('.qw-chrome-note-input')!;
    expect(document.activeElement).toBe(box);
    fireEvent.change(box, { target: { value: 'half a thought' } });
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.getByRole('group', { name: 'Unsaved note' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Keep writing' }));
    expect(document.activeElement).toBe(box);
    const esc = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    act(() => {
      box.dispatchEvent(esc);
    });
    expect(esc.defaultPrevented).toBe(true);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Discard note' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes at once when nothing is being written, and a blank draft cannot be saved', async () => {
    const { onClose } = await open({}, {}, { compose: true });
    fireEvent.change(document.querySelector('.qw-chrome-note-input')!, { target: { value: ' \n  ' } });
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(document.querySelector('.qw-chrome-verse-sheet')!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('the verse sheet over an on-screen keyboard', () => {
  it.each([
    ['a viewport moved down', { offsetTop: 40, height: 700, scale: 1 }, 'true'],
    ['a viewport shortened by a keyboard', { offsetTop: 0, height: 400, scale: 1 }, 'true'],
    ['a zoomed viewport', { offsetTop: 0, height: 400, scale: 2 }, null],
    ['a desktop window', { offsetTop: 0, height: 768, scale: 1 }, null],
  ])('%s', async (_, vv, moved) => {
    const listeners: (() => void)[] = [];
    Object.defineProperty(window, 'visualViewport', {
      configurable: true,
      value: { ...vv, addEventListener: (_n: string, f: () => void) => listeners.push(f), removeEventListener: () => undefined },
    });
    Object.defineProperty(window, 'innerHeight', { configurable: true, value: 768 });
    try {
      await open();
      const sheet = document.querySelector<HTMLElement>('.qw-chrome-verse-sheet')!;
      expect(sheet.getAttribute('data-viewport-moved')).toBe(moved);
      expect(sheet.style.getPropertyValue('--qw-chrome-viewport-height')).toBe(moved === null ? '' : `${vv.height}px`);
    } finally {
      Object.defineProperty(window, 'visualViewport', { configurable: true, value: undefined });
    }
  });
});

describe('the Note section after the editor closes', () => {
  it.each(['Save', 'Cancel'])('gives back the held room %s', async (button) => {
    vi.useFakeTimers();
    try {
      vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
        return { height: this.classList.contains('qw-chrome-notes') ? 240 : 0 } as DOMRect;
      });
      await open({}, {}, { compose: true });
      fireEvent.change(document.querySelector('.qw-chrome-note-input')!, { target: { value: 'a thought' } });
      await act(async () => fireEvent.click(screen.getByRole('button', { name: button })));
      await act(async () => undefined);
      const notes = document.querySelector<HTMLElement>('.qw-chrome-notes')!;
      expect(notes.style.getPropertyValue('--qw-chrome-notes-hold')).toBe('240px');
      await act(async () => vi.advanceTimersByTime(899));
      expect(notes.style.getPropertyValue('--qw-chrome-notes-hold')).toBe('240px');
      await act(async () => vi.advanceTimersByTime(1));
      expect(notes.style.getPropertyValue('--qw-chrome-notes-hold')).toBe('');
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the verse sheet’s writes and their outcome lines', () => {
  let app: ReturnType<typeof useApp> | null = null;
  const Peek = () => ((app = useApp()), null);
  async function openInApp(over: Partial<StudySource> = {}, clientOver: Partial<OstraneApi> = {}, props: Partial<Parameters<typeof VerseSheet>[0]> = {}) {
    const { source, client } = fakes(over, clientOver);
    render(
      <AppProvider>
        <Peek />
        <VerseSheet verseId={V} source={source} client={client} onClose={() => undefined} {...props} />
      </AppProvider>,
    );
    await act(async () => undefined);
    return { source, client };
  }
  const statusOf = (key: string) => within(sectionOf(key)).getByRole('status').textContent;
  const lastToast = () => app!.toasts.at(-1)!;
  const undo = async () => {
    await act(async () => lastToast().action!.onClick());
    await act(async () => undefined);
  };

  it('bookmarks, removes with Undo, and puts it back with its label', async () => {
    const stored: Bookmark[] = [];
    const setBookmark = vi.fn(async (a: { verseId: number; label: string; on: boolean }) => {
      stored.length = 0;
      if (!a.on) return null;
      const b = { id: 'b1', verseId: a.verseId, label: a.label, reference: 'John 3:16', preview: '', updatedAt: 1, deleted: false } as Bookmark;
      stored.push(b);
      return b;
    });
    await openInApp({}, { listBookmarks: async () => [...stored], setBookmark });
    const toggle = () => within(sectionOf('bookmark')).getByRole('button');
    await act(async () => fireEvent.click(toggle()));
    expect([toggle().textContent, toggle().getAttribute('aria-pressed'), statusOf('bookmark')]).toEqual(['Bookmarked ✓', 'true', 'Bookmarked.']);
    stored[0]!.label = 'sermon';
    await act(async () => fireEvent.click(toggle()));
    await act(async () => undefined);
    expect([toggle().textContent, toggle().getAttribute('aria-pressed'), statusOf('bookmark')]).toEqual(['Bookmark', 'false', 'Bookmark removed.']);
    expect([lastToast().message, lastToast().action?.label]).toEqual(['Bookmark removed.', 'Undo']);
    await undo();
    expect(setBookmark).toHaveBeenLastCalledWith(expect.objectContaining({ verseId: V, label: 'sermon', on: true }));
    expect(toggle().textContent).toBe('Bookmarked ✓');
    expect(lastToast().message).toBe('Bookmark restored.');
  });

  it('says a refused bookmark write and leaves the toggle as the engine holds it', async () => {
    await openInApp({}, { setBookmark: () => Promise.reject(new Error('store locked')) });
    await act(async () => fireEvent.click(within(sectionOf('bookmark')).getByRole('button', { name: 'Bookmark' })));
    expect(within(sectionOf('bookmark')).getByRole('alert').textContent).toBe('The bookmark could not be saved. store locked');
    expect(within(sectionOf('bookmark')).getByRole('button').getAttribute('aria-pressed')).toBe('false');
  });

  it('saves a highlight, removes it with Undo, and says it was restored', async () => {
    const onColorUsed = vi.fn();
    const { source } = await openInApp({ setHighlight: vi.fn(async (a) => [mark(a.color)]) }, {}, { onColorUsed });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Rose highlight' })));
    expect([statusOf('highlight'), onColorUsed.mock.calls]).toEqual(['Highlight saved.', [['rose']]]);
    await act(async () => fireEvent.click(within(sectionOf('highlight')).getByRole('button', { name: 'Remove highlight' })));
    expect(statusOf('highlight')).toBe('Highlight removed.');
    expect(document.querySelectorAll('.qw-chrome-swatch[aria-pressed="true"]')).toHaveLength(0);
    expect([lastToast().message, lastToast().action?.label]).toEqual(['Highlight removed.', 'Undo']);
    await undo();
    expect(source.setHighlight).toHaveBeenLastCalledWith(expect.objectContaining({ color: 'rose' }));
    expect(screen.getByRole('button', { name: 'Rose highlight' }).getAttribute('aria-pressed')).toBe('true');
    expect([statusOf('highlight'), lastToast().message]).toEqual(['', 'Highlight restored.']);
  });

  it('says there was nothing to remove and offers no Undo', async () => {
    await openInApp({ clearHighlight: () => Promise.resolve(0) });
    await act(async () => fireEvent.click(within(sectionOf('highlight')).getByRole('button', { name: 'Remove highlight' })));
    expect(statusOf('highlight')).toBe('There was no highlight to remove.');
    expect(app!.toasts).toEqual([]);
  });

  it('says a mark whose text has changed may no longer sit on its words', async () => {
    await openInApp({ listHighlights: () => Promise.resolve([{ ...mark('sky'), stale: true }]) });
    expect(within(sectionOf('highlight')).getByText('The text under this mark has changed since it was made, so it may no longer sit on the words that were chosen.')).toBeTruthy();
  });
});

describe('the verse sheet’s words and its Note section', () => {
  it('offers Show full verse when the words run over, and Show less once shown', async () => {
    vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('qw-chrome-verse-quote-text') ? 120 : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('qw-chrome-verse-quote-text') ? 72 : 0;
    });
    await open();
    const more = screen.getByRole('button', { name: 'Show full verse' });
    expect(more.getAttribute('aria-expanded')).toBe('false');
    expect(more.getAttribute('aria-controls')).toBe(document.querySelector('.qw-chrome-verse-quote-text')!.id);
    fireEvent.click(more);
    expect(screen.getByRole('button', { name: 'Show less' }).getAttribute('aria-expanded')).toBe('true');
  });

  it('offers no toggle when the words fit', async () => {
    await open();
    expect(screen.queryByRole('button', { name: 'Show full verse' })).toBeNull();
  });

  it.each([
    ['opened at the note', 'note' as const, 1],
    ['opened plainly', undefined, 0],
  ])('scrolls to the Note section when %s', async (_, at, times) => {
    const scrolled: Element[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
    await open({}, {}, at === undefined ? {} : { at });
    expect(scrolled.filter((e) => e === sectionOf('note'))).toHaveLength(times);
  });
});

