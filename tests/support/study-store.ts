// An in-memory client for tests and benchmarks: bookmarks with groups, highlights and notes,
// answering as the engine does (new ids on a new bookmark, groups keeping member order).
import type { Bookmark, BookmarkGroup, HighlightEntry, Note, NoteEntry, OstraneApi } from '../../src/client';

export interface FakeStore {
  client: Partial<OstraneApi>;
  calls: [string, unknown][];
  bookmarks: Bookmark[];
  groups: BookmarkGroup[];
  highlights: HighlightEntry[];
  notes: NoteEntry[];
  /** Makes the named command refuse with this message (once, or always). */
  refuse: (name: string, message: string, always?: boolean) => void;
}

export function fakeStore(seed: Partial<Pick<FakeStore, 'bookmarks' | 'groups' | 'highlights' | 'notes'>> = {}): FakeStore {
  const s: FakeStore = {
    client: {},
    calls: [],
    bookmarks: seed.bookmarks ?? [],
    groups: seed.groups ?? [],
    highlights: seed.highlights ?? [],
    notes: seed.notes ?? [],
    refuse: (name, message, always = false) => refusals.set(name, { message, always }),
  };
  const refusals = new Map<string, { message: string; always: boolean }>();
  let next = 1000;
  let clock = 1_000_000;
  const run = <T>(name: string, args: unknown, answer: () => T): Promise<T> => {
    s.calls.push([name, args]);
    const r = refusals.get(name);
    if (r !== undefined) {
      if (!r.always) refusals.delete(name);
      return Promise.reject(new Error(r.message));
    }
    try {
      return Promise.resolve(answer());
    } catch (e) {
      return Promise.reject(e);
    }
  };
  const groupOf = (id: string) => {
    const g = s.groups.find((x) => x.id === id);
    if (g === undefined) throw new Error('No such group.');
    return g;
  };
  s.client = {
    listBookmarks: () => run('listBookmarks', undefined, () => s.bookmarks.map((b) => ({ ...b }))),
    listBookmarkGroups: () => run('listBookmarkGroups', undefined, () => s.groups.map((g) => ({ ...g, bookmarkIds: [...g.bookmarkIds] }))),
    setBookmark: (a) =>
      run('setBookmark', a, () => {
        const at = s.bookmarks.findIndex((b) => b.verseId === a.verseId);
        if (!a.on) {
          if (at >= 0) {
            const id = s.bookmarks[at]!.id;
            s.bookmarks.splice(at, 1);
            for (const g of s.groups) g.bookmarkIds = g.bookmarkIds.filter((x) => x !== id);
          }
          return null;
        }
        if (at >= 0) {
          s.bookmarks[at] = { ...s.bookmarks[at]!, label: a.label, updatedAt: ++clock };
          return s.bookmarks[at]!;
        }
        const made: Bookmark = { id: `b${++next}`, verseId: a.verseId, label: a.label, reference: `Verse ${a.verseId}`, preview: 'words', updatedAt: ++clock, deleted: false };
        s.bookmarks.push(made);
        s.bookmarks.sort((x, y) => x.verseId - y.verseId);
        return made;
      }),
    setBookmarkGroup: (a) =>
      run('setBookmarkGroup', a, () => {
        if (a.id === null || a.id === undefined) {
          const g: BookmarkGroup = { id: `g${++next}`, name: a.name, bookmarkIds: [], updatedAt: ++clock, deleted: false };
          s.groups.push(g);
          s.groups.sort((x, y) => x.name.localeCompare(y.name));
          return g;
        }
        const g = groupOf(a.id);
        if (a.delete) {
          s.groups = s.groups.filter((x) => x !== g);
          return null;
        }
        g.name = a.name;
        return g;
      }),
    setBookmarkGroupMember: (a) =>
      run('setBookmarkGroupMember', a, () => {
        const g = groupOf(a.groupId);
        g.bookmarkIds = g.bookmarkIds.filter((x) => x !== a.bookmarkId);
        if (a.on) g.bookmarkIds.push(a.bookmarkId);
        return g;
      }),
    moveBookmarkInGroup: (a) =>
      run('moveBookmarkInGroup', a, () => {
        const g = groupOf(a.groupId);
        const rest = g.bookmarkIds.filter((x) => x !== a.bookmarkId);
        const at = a.beforeBookmarkId === null || a.beforeBookmarkId === undefined ? rest.length : rest.indexOf(a.beforeBookmarkId);
        rest.splice(at < 0 ? rest.length : at, 0, a.bookmarkId);
        g.bookmarkIds = rest;
        return g;
      }),
    listAllHighlights: () => run('listAllHighlights', undefined, () => s.highlights.map((e) => ({ ...e, highlight: { ...e.highlight } }))),
    setHighlight: (a) =>
      run('setHighlight', a, () => {
        const e = s.highlights.find((x) => x.highlight.anchor.verseId === a.startVerseId);
        if (e === undefined) return [];
        e.highlight = { ...e.highlight, color: a.color, updatedAt: ++clock };
        return [e.highlight];
      }),
    clearHighlight: (r) =>
      run('clearHighlight', r, () => {
        const before = s.highlights.length;
        s.highlights = s.highlights.filter((e) => e.highlight.anchor.verseId < r.startVerseId || e.highlight.anchor.verseId > r.endVerseId);
        return before - s.highlights.length;
      }),
    listAllNotes: () => run('listAllNotes', undefined, () => s.notes.map((e) => ({ ...e }))),
    upsertNote: (a) =>
      run('upsertNote', a, () => {
        const e = s.notes.find((x) => x.note.id === a.id);
        if (e !== undefined) {
          e.note = { ...e.note, body: a.body, updatedAt: ++clock, deleted: false };
          return e.note;
        }
        const n: Note = { id: a.id ?? `n${++next}`, anchor: a.target.scope === 'verse' ? { scope: 'verse', anchor: { verseId: a.target.verseId, quote: '', contentSha256: '', span: null } } : a.target, body: a.body, updatedAt: ++clock, deleted: false, stale: false } as Note;
        s.notes.push({ note: n, reference: 'Somewhere', heading: 'Somewhere' });
        return n;
      }),
    deleteNote: (id) =>
      run('deleteNote', { id }, () => {
        const before = s.notes.length;
        s.notes = s.notes.filter((e) => e.note.id !== id);
        return s.notes.length < before;
      }),
    getPassage: (range) => run('getPassage', { range }, () => ({ range: { start: range.startVerseId, end: range.endVerseId }, reference: 'R', verses: [{ verseId: range.startVerseId, reference: 'R', text: 'In the beginning', omitted: false }] })),
  };
  return s;
}
