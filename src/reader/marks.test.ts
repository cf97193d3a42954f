import { describe, expect, it } from 'vitest';
import type { Bookmark, BookmarkGroup, Highlight, SetHighlightArgs } from '../client/records';
import { removeHighlights, toggleBookmark, writeHighlight, type WriteHooks } from './marks';
import type { ReaderSource } from './source';

const hl = (id: string, verseId: number, color: string, span: [number, number] | null = null): Highlight => ({
  id,
  anchor: { verseId, quote: '', contentSha256: '', span: span && { startOffset: span[0], endOffset: span[1] } },
  color,
  updatedAt: 1,
  deleted: false,
  stale: false,
});

function hooks() {
  const said: string[] = [];
  const problems: string[] = [];
  const undos: (() => Promise<void>)[] = [];
  let bumps = 0;
  const h: WriteHooks = {
    bump: () => void bumps++,
    announce: (m, undo) => {
      said.push(m);
      if (undo) undos.push(undo);
    },
    problem: (m) => void problems.push(m),
  };
  return { h, said, problems, undos, bumps: () => bumps };
}

/** A store of highlights, bookmarks and groups in memory, behaving like the engine's. */
function fakeStore() {
  let highlights: Highlight[] = [];
  let bookmarks: Bookmark[] = [];
  let groups: BookmarkGroup[] = [];
  let next = 1;
  const writes: SetHighlightArgs[] = [];
  const source: ReaderSource = {
    books: async () => [],
    chapter: async () => ({ status: 'unreadable', value: { reason: '' } }),
    highlights: async (a, b) => highlights.filter((h) => h.anchor.verseId >= a && h.anchor.verseId <= b),
    setHighlight: async (args) => {
      writes.push(args);
      // As the store does: a write without an id reuses the verse's live highlight.
      const live = highlights.find((x) => x.anchor.verseId === args.startVerseId);
      const h = hl(args.id ?? live?.id ?? `h${next++}`, args.startVerseId, args.color, args.startOffset == null ? null : [args.startOffset, args.endOffset!]);
      highlights = [...highlights.filter((x) => x.id !== h.id), h];
      return [h];
    },
    clearHighlight: async (r) => {
      const gone = highlights.filter((h) => h.anchor.verseId >= r.startVerseId && h.anchor.verseId <= r.endVerseId);
      highlights = highlights.filter((h) => !gone.includes(h));
      return gone.length;
    },
    listBookmarks: async () => bookmarks,
    setBookmark: async ({ verseId, label, on }) => {
      bookmarks = bookmarks.filter((b) => b.verseId !== verseId);
      if (!on) return null;
      const b = { id: `b${next++}`, verseId, label, reference: '', preview: '', updatedAt: 1, deleted: false };
      bookmarks.push(b);
      return b;
    },
    listBookmarkGroups: async () => groups,
    setBookmarkGroupMember: async ({ groupId, bookmarkId, on }) => {
      const g = groups.find((x) => x.id === groupId)!;
      g.bookmarkIds = on ? [...g.bookmarkIds, bookmarkId] : g.bookmarkIds.filter((id) => id !== bookmarkId);
      return g;
    },
    moveBookmarkInGroup: async ({ bookmarkId, groupId, beforeBookmarkId }) => {
      const g = groups.find((x) => x.id === groupId)!;
      const rest = g.bookmarkIds.filter((id) => id !== bookmarkId);
      const at = beforeBookmarkId ? rest.indexOf(beforeBookmarkId) : rest.length;
      rest.splice(at, 0, bookmarkId);
      g.bookmarkIds = rest;
      return g;
    },
  };
  return {
    source,
    writes,
    seed: (h: Highlight[], b: Bookmark[] = [], g: BookmarkGroup[] = []) => {
      highlights = h;
      bookmarks = b;
      groups = g;
    },
    highlights: () => highlights,
    bookmarks: () => bookmarks,
    groups: () => groups,
  };
}

const range = { startVerseId: 43003016, endVerseId: 43003018, startOffset: null, endOffset: null };

describe('removing highlights', () => {
  it('says how many went and restores each by its own id', async () => {
    const store = fakeStore();
    const before = [hl('x', 43003016, 'sky', [0, 3]), hl('y', 43003017, 'rose'), hl('z', 43003018, 'amber')];
    store.seed(before);
    const t = hooks();
    await removeHighlights(store.source, range, t.h);
    expect(t.said).toEqual(['3 highlights removed.']);
    expect(store.highlights()).toEqual([]);
    await t.undos[0]!();
    expect(t.said).toEqual(['3 highlights removed.', '3 highlights restored.']);
    expect(store.writes.map((w) => [w.id, w.startVerseId, w.startOffset, w.endOffset, w.color])).toEqual([
      ['x', 43003016, 0, 3, 'sky'],
      ['y', 43003017, null, null, 'rose'],
      ['z', 43003018, null, null, 'amber'],
    ]);
    expect(t.bumps()).toBe(2);
  });

  it('says nothing when nothing was removed, and offers no undo after a refused read', async () => {
    const store = fakeStore();
    const t = hooks();
    await removeHighlights(store.source, range, t.h);
    expect(t.said).toEqual([]);
    store.seed([hl('x', 43003016, 'sky')]);
    await removeHighlights({ ...store.source, highlights: () => Promise.reject(new Error('locked')) }, range, t.h);
    expect([t.said, t.undos.length]).toEqual([['Highlight removed.'], 0]);
  });

  it('reports a refused clear', async () => {
    const t = hooks();
    const store = fakeStore();
    await removeHighlights({ ...store.source, clearHighlight: () => Promise.reject('disk full') }, range, t.h);
    expect(t.problems).toEqual(['The highlight could not be removed. disk full']);
  });
});

describe('the one-tap highlight', () => {
  it('announces with an undo that clears and writes back what was there', async () => {
    const store = fakeStore();
    store.seed([hl('old', 43003016, 'sage')]);
    const t = hooks();
    await writeHighlight(store.source, { ...range, startVerseId: 43003017 }, 'rose', true, t.h);
    expect(t.said).toEqual(['Highlighted.']);
    await t.undos[0]!();
    expect(t.said.at(-1)).toBe('Highlight undone.');
    expect(store.highlights().map((h) => [h.id, h.color])).toEqual([['old', 'sage']]);
  });

  it.each<[string, Highlight | null, string, [number, number] | null, boolean, string[]]>([
    ['a plain verse', null, 'amber', [0, 9], false, []],
    ['the same mark again', hl('old', 43003016, 'amber', [0, 9]), 'amber', [0, 9], false, []],
    ['another colour', hl('old', 43003016, 'sage', [0, 9]), 'amber', [0, 9], false, ['Highlight replaced.']],
    ['another phrase', hl('old', 43003016, 'amber', [12, 30]), 'amber', [0, 9], false, ['Highlight replaced.']],
    ['another colour, by one tap', hl('old', 43003016, 'sage'), 'rose', null, true, ['Highlight replaced.']],
  ])('over %s, a highlight says only a replacement, and its undo puts the earlier record back', async (_, old, color, span, undoable, said) => {
    const store = fakeStore();
    store.seed(old ? [old] : []);
    const t = hooks();
    const target = { startVerseId: 43003016, endVerseId: 43003016, startOffset: span?.[0] ?? null, endOffset: span?.[1] ?? null };
    await writeHighlight(store.source, target, color, undoable, t.h);
    expect(t.said).toEqual(said);
    if (said.length === 0) return;
    await t.undos[0]!();
    expect(t.said.at(-1)).toBe('Highlight restored.');
    expect(store.highlights()).toEqual([old]);
  });

  it('reports a refused write', async () => {
    const store = fakeStore();
    const t = hooks();
    await writeHighlight({ ...store.source, setHighlight: () => Promise.reject(new Error('no')) }, range, 'rose', false, t.h);
    expect(t.problems).toEqual(['The highlight could not be saved. no']);
  });
});

describe('bookmarks', () => {
  const bm = (id: string, verseId: number, label = ''): Bookmark => ({ id, verseId, label, reference: '', preview: '', updatedAt: 1, deleted: false });
  const group = (id: string, ids: string[]): BookmarkGroup => ({ id, name: id, bookmarkIds: ids, updatedAt: 1, deleted: false });

  it('puts a removed bookmark back into its groups at its old places', async () => {
    const store = fakeStore();
    store.seed([], [bm('a', 1001001), bm('m', 43003016, 'Love'), bm('z', 66022021)], [group('g1', ['a', 'm', 'z']), group('g2', ['m']), group('g3', ['a'])]);
    const t = hooks();
    await toggleBookmark(store.source, 43003016, t.h);
    expect(t.said).toEqual(['Bookmark removed.']);
    await store.source.setBookmarkGroupMember!({ groupId: 'g1', bookmarkId: 'm', on: false });
    await store.source.setBookmarkGroupMember!({ groupId: 'g2', bookmarkId: 'm', on: false });
    await t.undos[0]!();
    expect(t.said.at(-1)).toBe('Bookmark restored.');
    const restored = store.bookmarks().find((b) => b.verseId === 43003016)!;
    expect(restored.label).toBe('Love');
    expect(store.groups().map((g) => g.bookmarkIds)).toEqual([['a', restored.id, 'z'], [restored.id], ['a']]);
  });

  it('offers no undo when the groups cannot be read, and reports a failed restore', async () => {
    const store = fakeStore();
    store.seed([], [bm('m', 43003016)], [group('g1', ['m'])]);
    const t = hooks();
    await toggleBookmark({ ...store.source, listBookmarkGroups: () => Promise.reject(new Error('locked')) }, 43003016, t.h);
    expect([t.said, t.undos.length]).toEqual([['Bookmark removed.'], 0]);
    store.seed([], [bm('m', 43003016)], [group('g1', ['m'])]);
    await toggleBookmark({ ...store.source, setBookmarkGroupMember: () => Promise.reject(new Error('group is gone')) }, 43003016, t.h);
    await t.undos[0]!();
    expect(t.problems).toEqual(['The bookmark could not be put back. group is gone']);
  });

  it('bookmarks a verse that has none, and reports a refused list', async () => {
    const store = fakeStore();
    const t = hooks();
    await toggleBookmark(store.source, 43003016, t.h);
    expect(t.said).toEqual(['Bookmarked.']);
    await toggleBookmark({ ...store.source, listBookmarks: () => Promise.reject(new Error('locked')) }, 43003016, t.h);
    expect(t.problems).toEqual(['The bookmark could not be saved. locked']);
  });
});
