import type { CallFn } from '../client/api';
import { subscribeOstraneEvents } from '../client/client';
import type {
  Bookmark,
  BookmarkGroup,
  BookSummary,
  ChapterResult,
  HeadingRef,
  Highlight,
  JumpResult,
  MoveBookmarkArgs,
  Note,
  OstraneEvent,
  OutlineEntry,
  Passage,
  Position,
  SetBookmarkArgs,
  SetGroupMemberArgs,
  SetHighlightArgs,
  VerseId,
  VerseRangeArg,
} from '../client/records';
import { afterFirstFaces } from './faces';

export interface ReaderBook {
  number: number;
  name: string;
  refName: string;
  abbrev: string;
  chapters: number;
  firstVerseId: VerseId;
  lastVerseId: VerseId;
}

export interface CrossRefView {
  label: string;
  target: VerseId | null;
  end: VerseId | null;
}

export interface OutlineEntryView {
  id: number;
  level: number;
  marker: string;
  title: string;
  rangeText: string;
  startVerseId: VerseId | null;
  endVerseId: VerseId | null;
}

/** The bookmark-group commands a source may offer; shared by every source that removes bookmarks. */
export interface BookmarkGroupSeam {
  listBookmarkGroups?: () => Promise<BookmarkGroup[]>;
  setBookmarkGroupMember?: (args: SetGroupMemberArgs) => Promise<BookmarkGroup>;
  moveBookmarkInGroup?: (args: MoveBookmarkArgs) => Promise<BookmarkGroup>;
}

/** The reader's way to the engine. Only books and chapter are required; a missing member withholds its feature. */
export interface ReaderSource extends BookmarkGroupSeam {
  books: () => Promise<ReaderBook[]>;
  chapter: (book: number, chapter: number) => Promise<ChapterResult>;
  crossRefs?: (blockId: number) => Promise<CrossRefView[]>;
  outline?: (book: number) => Promise<OutlineEntryView[]>;
  resolveReference?: (ref: string) => Promise<VerseId | null>;
  /** The whole range a reference names, first and last verse. */
  resolveRange?: (ref: string) => Promise<{ start: VerseId; end: VerseId } | null>;
  chapterName?: (book: number, chapter: number) => Promise<string | null>;
  passage?: (first: VerseId, last: VerseId) => Promise<Passage | null>;
  getPosition?: (scope: string) => Promise<Position | null>;
  setPosition?: (scope: string, verseId: VerseId) => Promise<void>;
  recordVisit?: (verseId: VerseId) => Promise<void>;
  highlights?: (first: VerseId, last: VerseId) => Promise<Highlight[]>;
  setHighlight?: (args: SetHighlightArgs) => Promise<Highlight[]>;
  clearHighlight?: (range: VerseRangeArg) => Promise<number>;
  notes?: (first: VerseId, last: VerseId) => Promise<Note[]>;
  listBookmarks?: () => Promise<Bookmark[]>;
  setBookmark?: (args: SetBookmarkArgs) => Promise<Bookmark | null>;
  onAnnotationsChanged?: (listener: (verseIds: VerseId[]) => void) => () => void;
}

export function toReaderBook(b: BookSummary): ReaderBook {
  return {
    number: b.id,
    name: b.name,
    refName: b.refName,
    abbrev: b.abbrev,
    chapters: b.chapters,
    firstVerseId: b.firstVerseId,
    lastVerseId: b.lastVerseId,
  };
}

export function toCrossRefView(r: HeadingRef): CrossRefView {
  return { label: r.label, target: r.startVerseId, end: r.endVerseId };
}

export function toOutlineEntryView(e: OutlineEntry): OutlineEntryView {
  const level = Math.min(6, Math.max(1, Math.round(Number(e.level)) || 1));
  return {
    id: e.id,
    level,
    marker: e.marker,
    title: e.title,
    rangeText: e.rangeText,
    startVerseId: e.startVerseId,
    endVerseId: e.endVerseId,
  };
}

/** The engine's sentence for a rejected chapter read, unchanged. */
export function chapterRejectionMessage(e: unknown): string {
  if (e !== null && typeof e === 'object') {
    const m = (e as { message?: unknown }).message;
    if (typeof m === 'string' && m.length > 0) return m;
  }
  if (typeof e === 'string' && e.length > 0) return e;
  return 'This chapter could not be read.';
}

/** Memoises a reference function on its key: the pending answer is shared, a rejection evicted, a null kept. */
export function memoise<K, V>(fn: (key: K) => Promise<V>): (key: K) => Promise<V> {
  const memo = new Map<K, Promise<V>>();
  return (key) => {
    const held = memo.get(key);
    if (held !== undefined) return held;
    const pending = fn(key);
    memo.set(key, pending);
    pending.catch(() => {
      if (memo.get(key) === pending) memo.delete(key);
    });
    return pending;
  };
}

export function memoiseReferences(format: (verseId: VerseId) => Promise<string | null>): (verseId: VerseId) => Promise<string | null> {
  return memoise(format);
}

type Subscribe = (listener: (event: OstraneEvent) => void) => () => void;

/** The reader source over the command client; one instance serves the page for its life. */
export function createApiReaderSource(call: CallFn, subscribe: Subscribe = subscribeOstraneEvents): ReaderSource {
  const c = <T>(name: string, args?: Record<string, unknown>) => call(name, args) as Promise<T>;
  const range = (first: VerseId, last: VerseId): VerseRangeArg => ({ startVerseId: first, endVerseId: last });
  const names = memoise((key: string) => {
    const [book, chapter] = key.split(':').map(Number);
    return c<string | null>('formatChapter', { book, chapter, style: 'full' });
  });
  return {
    books: () => c<BookSummary[]>('getBooks').then((list) => list.map(toReaderBook)),
    chapter: (book, chapter) =>
      afterFirstFaces(
        c<ChapterResult>('getChapter', { book, chapter }).catch(
          (e: unknown): ChapterResult => ({ status: 'unreadable', value: { reason: chapterRejectionMessage(e) } }),
        ),
      ),
    crossRefs: (blockId) => c<HeadingRef[]>('getCrossRefs', { blockId }).then((list) => list.map(toCrossRefView)),
    outline: (book) => c<OutlineEntry[]>('getOutline', { book }).then((list) => list.map(toOutlineEntryView)),
    resolveReference: (input) =>
      c<JumpResult | null>('parseReference', { input }).then((r) => (r !== null && r.status === 'exact' ? r.value.range.start : null)),
    resolveRange: (input) =>
      c<JumpResult | null>('parseReference', { input }).then((r) => (r !== null && r.status === 'exact' ? { start: r.value.range.start, end: r.value.range.end } : null)),
    chapterName: (book, chapter) => names(`${book}:${chapter}`),
    passage: (first, last) => c<Passage | null>('getPassage', { range: range(first, last) }),
    getPosition: (scope) => c<Position | null>('getPosition', { scope }),
    setPosition: (scope, verseId) => c('setPosition', { args: { scope, verseId } }).then(() => undefined),
    recordVisit: (verseId) => c('recordVisit', { verseId }).then(() => undefined),
    highlights: (first, last) => c<Highlight[]>('listHighlights', { range: range(first, last) }),
    notes: (first, last) => c<Note[]>('listNotes', { range: range(first, last) }),
    setHighlight: (args) => c<Highlight[]>('setHighlight', { args }),
    clearHighlight: (r) => c<number>('clearHighlight', { range: r }),
    listBookmarks: () => c<Bookmark[]>('listBookmarks'),
    setBookmark: (args) => c<Bookmark | null>('setBookmark', { args }),
    listBookmarkGroups: () => c<BookmarkGroup[]>('listBookmarkGroups'),
    setBookmarkGroupMember: (args) => c<BookmarkGroup>('setBookmarkGroupMember', { args }),
    moveBookmarkInGroup: (args) => c<BookmarkGroup>('moveBookmarkInGroup', { args }),
    onAnnotationsChanged: (listener) =>
      subscribe((event) => {
        if (event.kind === 'annotationsChanged') listener(event.value.verseIds);
      }),
  };
}
