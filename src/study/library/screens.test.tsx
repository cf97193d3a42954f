import { act, cleanup, fireEvent, render as renderBare, screen, within } from '@testing-library/react';
import { useState as useTabState, type ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Bookmark, BookmarkGroup, HighlightEntry, NoteEntry } from '../../client';
import { fakeStore, type FakeStore } from '../../../tests/support/study-store';
import { CommandRegistry } from '../../commands/registry';
import { registryWrapper } from '../../commands/context.fixture';
import { AppProvider, useApp } from '../../shared/app-state';
import { createStudySource } from '../source';
import { BookmarksScreen } from './BookmarksScreen';
import { HighlightsScreen } from './HighlightsScreen';
import { LibrarySheet, type LibraryTab } from './LibrarySheet';
import { NotesScreen } from './NotesScreen';

// The Library reads the window's commands (Export as Markdown).
let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});
const render = (ui: ReactElement) => renderBare(ui, { wrapper: registryWrapper(registry) });

afterEach(cleanup);

const bm = (id: string, verseId: number, label = ''): Bookmark => ({ id, verseId, label, reference: `Ref ${id}`, preview: `words of ${id}`, updatedAt: verseId, deleted: false });
const group = (id: string, name: string, ids: string[]): BookmarkGroup => ({ id, name, bookmarkIds: ids, updatedAt: 1, deleted: false });

let toasts: ReturnType<typeof useApp> | null = null;
function Toasts() {
  toasts = useApp();
  return null;
}
const undoLast = async () => {
  const t = toasts!.toasts.filter((x) => x.action !== undefined).at(-1)!;
  await act(async () => {
    t.action!.onClick();
  });
  await act(async () => undefined);
};

async function mount(node: React.ReactNode) {
  render(
    <AppProvider>
      <Toasts />
      {node}
    </AppProvider>,
  );
  await act(async () => undefined);
}
const reads = (s: FakeStore) => s.calls.filter(([n]) => n === 'listBookmarks').length;

describe('the Bookmarks tab', () => {
  const seed = () => fakeStore({ bookmarks: [bm('a', 1001001, 'start'), bm('b', 1001002), bm('c', 1001003), bm('d', 1001004)], groups: [group('g1', 'Lent', ['a', 'b', 'c']), group('g2', 'Psalms', [])] });

  it('lists groups, then Ungrouped; counts ignore the filter', async () => {
    const s = seed();
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    const lent = screen.getByRole('region', { name: 'Lent' });
    expect(within(lent).getAllByRole('listitem').map((li) => li.getAttribute('data-library-row'))).toEqual(['a', 'b', 'c']);
    expect(within(screen.getByRole('region', { name: 'Ungrouped' })).getAllByRole('listitem')).toHaveLength(1);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Filter bookmarks' }), { target: { value: 'START' } });
    expect(within(lent).getAllByRole('listitem')).toHaveLength(1);
    expect(lent.querySelector('.qw-chrome-bookmark-count')?.textContent).toBe('3');
    fireEvent.change(screen.getByRole('searchbox', { name: 'Filter bookmarks' }), { target: { value: 'nothing' } });
    expect(screen.getByRole('region', { name: 'No bookmark matches “nothing”.' }).getAttribute('data-bookmarks-state')).toBe('no-match');
  });

  it('moves the second of three down to the end, and changes group with one read after the chain', async () => {
    const s = seed();
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    s.calls.length = 0;
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Move Ref b down' })));
    expect(s.calls.filter(([n]) => n === 'moveBookmarkInGroup')).toEqual([['moveBookmarkInGroup', { groupId: 'g1', bookmarkId: 'b', beforeBookmarkId: null }]]);
    expect(s.groups[0]!.bookmarkIds).toEqual(['a', 'c', 'b']);
    s.calls.length = 0;
    const select = screen.getByRole('combobox', { name: 'Group for Ref a' });
    // The list of groups is drawn once the control is reached.
    expect(select.querySelectorAll('option')).toHaveLength(2);
    fireEvent.focus(select);
    expect(select.querySelectorAll('option')).toHaveLength(3);
    await act(async () => fireEvent.change(select, { target: { value: 'g2' } }));
    await act(async () => undefined);
    expect(s.calls.map(([n, a]) => [n, a])).toEqual([
      ['setBookmarkGroupMember', { groupId: 'g1', bookmarkId: 'a', on: false }],
      ['setBookmarkGroupMember', { groupId: 'g2', bookmarkId: 'a', on: true }],
      ['listBookmarks', undefined],
      ['listBookmarkGroups', undefined],
    ]);
    expect(within(screen.getByRole('region', { name: 'Psalms' })).getAllByRole('listitem').map((li) => li.getAttribute('data-library-row'))).toEqual(['a']);
  });

  it('writes nothing for an unchanged label; a refused label save keeps the text', async () => {
    const s = seed();
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Edit label for Ref a' }));
    const field = screen.getByRole('textbox', { name: 'Label for Ref a' });
    fireEvent.change(field, { target: { value: '  start ' } });
    s.calls.length = 0;
    await act(async () => fireEvent.submit(field.closest('form')!));
    expect(s.calls).toEqual([]);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Edit label for Ref a' }));
    fireEvent.click(screen.getByRole('button', { name: 'Edit label for Ref a' }));
    s.refuse('setBookmark', 'disk full');
    fireEvent.change(screen.getByRole('textbox', { name: 'Label for Ref a' }), { target: { value: 'new words' } });
    await act(async () => fireEvent.submit(screen.getByRole('textbox', { name: 'Label for Ref a' }).closest('form')!));
    expect((screen.getByRole('textbox', { name: 'Label for Ref a' }) as HTMLInputElement).value).toBe('new words');
    expect(screen.getByText('The label could not be saved, and your text is still here. disk full')).toBeTruthy();
  });

  it('removes a bookmark and Undo brings it back with its label, in its group, at its place', async () => {
    const s = seed();
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Remove bookmark on Ref a' })));
    expect(toasts!.toasts.at(-1)?.message).toBe('Bookmark on Ref a removed.');
    expect(s.groups[0]!.bookmarkIds).toEqual(['b', 'c']);
    await undoLast();
    const back = s.bookmarks.find((b) => b.verseId === 1001001)!;
    expect(back.label).toBe('start');
    expect(s.groups[0]!.bookmarkIds).toEqual([back.id, 'b', 'c']);
    expect(toasts!.toasts.at(-1)?.message).toBe('Bookmark restored.');
    expect(within(screen.getByRole('region', { name: 'Lent' })).getAllByRole('listitem')[0]!.getAttribute('data-library-row')).toBe(back.id);
  });

  it('offers no Undo when the groups could not be read first, and a failed put-back says why', async () => {
    const s = seed();
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    s.refuse('listBookmarkGroups', 'busy');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Remove bookmark on Ref a' })));
    expect(toasts!.toasts.some((t) => t.action !== undefined)).toBe(false);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Remove bookmark on Ref b' })));
    s.refuse('moveBookmarkInGroup', 'order lost');
    await undoLast();
    expect(toasts!.toasts.at(-1)).toMatchObject({ kind: 'error', message: 'The bookmark could not be put back. order lost' });
  });

  it.each<[string, (s: FakeStore) => Promise<void>, string]>([
    [
      'a group creation',
      async () => {
        fireEvent.click(screen.getByRole('button', { name: 'New group…' }));
        fireEvent.change(screen.getByRole('textbox', { name: 'New group name' }), { target: { value: ' Advent ' } });
        await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Create group' })));
      },
      'The group could not be created — no room',
    ],
    [
      'a group removal',
      async () => {
        await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Delete group' })[0]!));
      },
      'The group could not be removed — no room',
    ],
  ])('says a refused %s in its own words', async (_, act1, sentence) => {
    const s = seed();
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    s.refuse('setBookmarkGroup', 'no room');
    await act1(s);
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe(sentence);
    expect(reads(s)).toBe(2);
  });
});

describe('the Bookmarks tab’s groups', () => {
  it('keeps the New group form open on an empty name and sends nothing', async () => {
    const s = fakeStore({ bookmarks: [bm('a', 1001001)], groups: [] });
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'New group…' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'New group name' }), { target: { value: '   ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Create group' })));
    expect(screen.getByRole('textbox', { name: 'New group name' })).toBeTruthy();
    expect(s.calls.filter(([n]) => n === 'setBookmarkGroup')).toEqual([]);
  });

  it('renames a group with the trimmed name, and writes nothing for the same name', async () => {
    const s = fakeStore({ bookmarks: [bm('a', 1001001)], groups: [group('g1', 'Lent', ['a'])] });
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Lent' }));
    await act(async () => fireEvent.submit(screen.getByRole('textbox', { name: 'Rename Lent' }).closest('form')!));
    expect(s.calls.filter(([n]) => n === 'setBookmarkGroup')).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Lent' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Rename Lent' }), { target: { value: ' Easter ' } });
    await act(async () => fireEvent.submit(screen.getByRole('textbox', { name: 'Rename Lent' }).closest('form')!));
    await act(async () => undefined);
    expect(s.calls.filter(([n]) => n === 'setBookmarkGroup')).toEqual([['setBookmarkGroup', { id: 'g1', name: 'Easter', delete: false }]]);
    expect(screen.getByRole('region', { name: 'Easter' })).toBeTruthy();
  });

  it.each<[string, Bookmark[], BookmarkGroup[], string[], string[]]>([
    ['every bookmark in a group: no Ungrouped section', [bm('a', 1), bm('b', 2)], [group('g1', 'Lent', ['a', 'b'])], ['Lent'], ['Move Ref a up', 'Move Ref a down', 'Move Ref b up', 'Move Ref b down']],
    ['a group’s only bookmark: no arrows', [bm('a', 1), bm('b', 2)], [group('g1', 'Lent', ['a'])], ['Lent', 'Ungrouped'], []],
    ['no groups: no arrows and no Ungrouped heading', [bm('a', 1)], [], ['Ungrouped'], []],
  ])('%s', async (_, bookmarks, groups, regions, arrows) => {
    const s = fakeStore({ bookmarks, groups });
    await mount(<BookmarksScreen client={s.client} onGoTo={() => undefined} />);
    expect(Array.from(document.querySelectorAll('.qw-chrome-bookmark-group')).map((r) => r.getAttribute('aria-label'))).toEqual(regions);
    expect(screen.queryAllByRole('button', { name: /^Move / }).map((b) => b.getAttribute('aria-label'))).toEqual(arrows);
    expect(screen.queryAllByRole('heading', { level: 3, name: 'Ungrouped' })).toHaveLength(groups.length > 0 && regions.includes('Ungrouped') ? 1 : 0);
  });

});

describe('a Library tab with nothing in it', () => {
  it.each<[string, (s: FakeStore) => React.ReactNode, string, string, string]>([
    ['Bookmarks', (s) => <BookmarksScreen client={s.client} onGoTo={() => undefined} />, 'No bookmarks yet', 'bookmarks', 'Open a verse and choose Bookmark to keep your place in it.'],
    ['Highlights', (s) => <HighlightsScreen client={s.client} onGoTo={() => undefined} />, 'No highlights yet', 'highlights', 'Select some words in the reader and choose a color to mark them.'],
    [
      'Notes',
      (s) => <NotesScreen source={createStudySource(s.client, () => () => undefined)} onNavigate={() => undefined} />,
      'No notes yet',
      'notes',
      'Notes you write on a verse appear here. Select a verse in the reader and choose Note.',
    ],
  ])('%s shows its empty block and no controls', async (_, node, title, tab, body) => {
    const s = fakeStore({ bookmarks: [], groups: [] });
    await mount(node(s));
    const empty = screen.getByRole('region', { name: title });
    expect(empty.getAttribute(`data-${tab}-state`)).toBe('empty');
    expect(empty.querySelector('.zvo-empty-msg')!.textContent).toBe(body);
    expect(screen.queryByRole('searchbox')).toBeNull();
    expect(screen.queryAllByRole('button')).toEqual([]);
  });
});

const hl = (id: string, verseId: number, color: string, stale = false): HighlightEntry => ({
  highlight: { id, anchor: { verseId, quote: `<b>quote</b> ${id}`, contentSha256: '', span: null }, color, updatedAt: 1, deleted: false, stale },
  reference: `Ref ${id}`,
  book: 'Genesis',
});

describe('the Highlights tab', () => {
  it('recolours in place until Group by is pressed again', async () => {
    const s = fakeStore({ highlights: [hl('1', 1001001, 'sky'), hl('2', 1001002, 'amber'), hl('3', 1001003, 'plum')] });
    await mount(<HighlightsScreen client={s.client} onGoTo={() => undefined} />);
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['Amber', 'Sky', 'plum']);
    fireEvent.click(screen.getByRole('button', { name: 'Color of the highlight on Ref 1: Sky' }));
    await act(async () => fireEvent.click(within(screen.getByRole('group', { name: 'Highlight color for Ref 1' })).getByRole('button', { name: 'Rose highlight' })));
    await act(async () => undefined);
    expect(s.calls.find(([n]) => n === 'setHighlight')).toEqual(['setHighlight', { id: '1', startVerseId: 1001001, endVerseId: 1001001, startOffset: null, endOffset: null, color: 'rose' }]);
    const sky = screen.getByRole('region', { name: 'Sky' });
    expect(sky.querySelector('.qw-chrome-highlight-words')?.getAttribute('data-color-key')).toBe('rose');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('Rose highlight');
    fireEvent.click(screen.getByRole('radio', { name: 'Color' }));
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['Amber', 'Rose', 'plum']);
    expect(document.querySelector('.qw-chrome-highlight-words')?.textContent).toBe('<b>quote</b> 2');
    expect(document.querySelector('b')).toBeNull();
  });

  it('offers a stale mark only Remove, and Undo after Remove writes it back under its id', async () => {
    const s = fakeStore({ highlights: [hl('1', 1001001, 'sky', true)] });
    await mount(<HighlightsScreen client={s.client} onGoTo={() => undefined} />);
    const row = document.querySelector<HTMLElement>('[data-library-row="1"]')!;
    expect(within(row).queryByRole('button', { name: /Color of/ })).toBeNull();
    expect(row.querySelector('.qw-chrome-library-row-flag')?.textContent).toBe('The text under this mark has changed since it was made.');
    const restore = vi.spyOn(s.client, 'setHighlight');
    await act(async () => fireEvent.click(within(row).getByRole('button', { name: 'Remove highlight on Ref 1' })));
    expect(toasts!.toasts.at(-1)?.message).toBe('Highlight on Ref 1 removed.');
    await undoLast();
    expect(restore).toHaveBeenCalledWith({ id: '1', startVerseId: 1001001, endVerseId: 1001001, startOffset: null, endOffset: null, color: 'sky' });
  });
});

const note = (id: string, text: string, heading = 'John 3', reference = 'John 3:16'): NoteEntry => ({
  note: { id, anchor: { scope: 'chapter', book: 43, chapter: 3 }, body: { kind: 'text', text }, updatedAt: 1, deleted: false, stale: false },
  reference,
  heading,
});

function Tabs({ s, first = 'notes' }: { s: FakeStore; first?: LibraryTab }) {
  const [tab, setTab] = useTabState(first);
  return (
    <LibrarySheet tab={tab} onSwitch={setTab} onClose={closed}>
      {tab === 'notes' ? <NotesScreen source={createStudySource(s.client, () => () => undefined)} onNavigate={() => undefined} /> : <p>other tab</p>}
    </LibrarySheet>
  );
}
const closed = vi.fn();

describe('the Library tab strip', () => {
  it('moves with the arrow keys, wrapping, and takes focus to the tab it switched to', async () => {
    await mount(<Tabs s={fakeStore()} first="notes" />);
    const selected = () => screen.getAllByRole('tab').find((t) => t.getAttribute('aria-selected') === 'true')!;
    expect(document.activeElement).toBe(selected());
    for (const [key, name] of [
      ['ArrowRight', 'Bookmarks'],
      ['ArrowRight', 'Highlights'],
      ['ArrowLeft', 'Bookmarks'],
      ['ArrowLeft', 'Notes'],
    ] as const) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect([selected().textContent, document.activeElement?.textContent, screen.getAllByRole('tab').filter((t) => t.tabIndex === 0).length]).toEqual([name, name, 1]);
    }
  });
});

describe('the Notes tab in the Library', () => {
  it('Escape cancels an edit and stays; a second Escape closes', async () => {
    closed.mockClear();
    const s = fakeStore({ notes: [note('n1', 'old words')] });
    await mount(<Tabs s={s} />);
    fireEvent.click(screen.getByRole('button', { name: 'Edit note on John 3:16' }));
    const box = document.querySelector<HTMLTextAreaElement>('.qw-chrome-note-input')!;
    fireEvent.keyDown(box, { key: 'Escape' });
    expect(document.querySelector('.qw-chrome-note-input')).toBeNull();
    expect(closed).not.toHaveBeenCalled();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(closed).toHaveBeenCalledTimes(1);
  });

  it('asks before a tab switch over a dirty edit; Discard note then switches', async () => {
    const s = fakeStore({ notes: [note('n1', 'old words')] });
    await mount(<Tabs s={s} />);
    fireEvent.click(screen.getByRole('button', { name: 'Edit note on John 3:16' }));
    fireEvent.change(document.querySelector('.qw-chrome-note-input')!, { target: { value: 'changed' } });
    fireEvent.click(screen.getByRole('tab', { name: 'Bookmarks' }));
    expect(screen.getByRole('group', { name: 'Unsaved note' })).toBeTruthy();
    expect(screen.queryByText('other tab')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Discard note' }));
    expect(screen.getByText('other tab')).toBeTruthy();
  });

  it('edits a chapter note as a chapter note; the filter finds it by heading; a refused read says so', async () => {
    const s = fakeStore({ notes: [note('n1', 'old words'), note('n2', 'elsewhere', 'Ruth 1', 'Ruth 1:1')] });
    await mount(<Tabs s={s} />);
    fireEvent.change(screen.getByRole('searchbox', { name: 'Filter notes' }), { target: { value: 'john 3' } });
    expect(document.querySelectorAll('[data-library-row]')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Edit note on John 3:16' }));
    fireEvent.change(document.querySelector('.qw-chrome-note-input')!, { target: { value: 'new words' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(s.calls.find(([n]) => n === 'upsertNote')?.[1]).toEqual({ id: 'n1', target: { scope: 'chapter', book: 43, chapter: 3 }, body: { kind: 'text', text: 'new words' } });
    expect(document.querySelector('[data-library-row="n1"] .qw-chrome-note-body')?.textContent).toBe('new words');
    cleanup();
    const bad = fakeStore();
    bad.refuse('listAllNotes', 'locked', true);
    await mount(<Tabs s={bad} />);
    const block = screen.getByRole('alert');
    expect(block.getAttribute('data-notes-state')).toBe('refused');
    expect(block.textContent).toBe('Your notes could not be readlocked Nothing has been lost — this screen could not reach the store.');
  });
});

describe('focus after a row goes', () => {
  const marks = () => fakeStore({ bookmarks: [bm('a', 1001001), bm('b', 1001002), bm('c', 1001003)], groups: [], notes: [note('n1', 'only note')] });
  it.each([
    ['a middle bookmark', 'bookmarks', 'Remove bookmark on Ref b', '[data-library-row="c"]'],
    ['the last bookmark', 'bookmarks', 'Remove bookmark on Ref c', '[data-library-row="b"]'],
    ['the only note', 'notes', 'Delete note on John 3:16', '[role="tab"][aria-selected="true"]'],
  ] as const)('removing %s by keyboard leaves the focus in the Library, where the row stood', async (_what, tab, button, where) => {
    const s = marks();
    render(
      <AppProvider>
        <LibrarySheet tab={tab} onSwitch={() => undefined} onClose={closed}>
          {tab === 'notes' ? (
            <NotesScreen source={createStudySource(s.client, () => () => undefined)} onNavigate={() => undefined} />
          ) : (
            <BookmarksScreen client={s.client} onGoTo={() => undefined} />
          )}
        </LibrarySheet>
      </AppProvider>,
    );
    await act(async () => undefined);
    const remove = screen.getByRole('button', { name: button });
    remove.focus();
    await act(async () => fireEvent.click(remove));
    await act(async () => undefined);
    expect(remove.isConnected).toBe(false);
    expect(document.activeElement?.closest(where)).not.toBeNull();
  });
});
