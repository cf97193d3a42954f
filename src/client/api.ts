import { ApiError, toApiError } from './errors';
import { nativeApi } from './native';

export type VerseId = number;

export interface VerseRangeArg {
  startVerseId: VerseId;
  endVerseId: VerseId;
}

/** An engine event as the pump forwards it. */
export interface OstraneEvent {
  kind: string;
  value?: unknown;
}

export type ReferenceStyle = 'short' | 'full';
export type SearchSort = 'canonical' | 'relevance';

/** The commands the shell answers itself, with no engine counterpart. */
export const SHELL_COMMANDS = ['openWindow', 'menuShortcutsSet', 'menuEnabledSet', 'setBackConsumable'] as const;
export type ShellCommand = (typeof SHELL_COMMANDS)[number];

export function isInsideShell(): boolean {
  return nativeApi() !== null;
}

function invokeNative(name: string, args?: Record<string, unknown>): Promise<unknown> {
  const native = nativeApi();
  if (native === null) {
    return Promise.reject(new ApiError('unavailable', `${name} needs the desktop shell.`));
  }
  try {
    return (args === undefined ? native.invoke(name) : native.invoke(name, args)).catch((e: unknown) => {
      throw toApiError(e);
    });
  } catch (e) {
    return Promise.reject(toApiError(e));
  }
}

/** Invokes an engine command; every rejection arrives as an ApiError. */
export function call<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  return invokeNative(name, args) as Promise<T>;
}

export function callShell<T = unknown>(name: ShellCommand, args?: Record<string, unknown>): Promise<T> {
  return invokeNative(name, args) as Promise<T>;
}

export type CallFn = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

/** One method per engine command the surfaces use; each packs its positional arguments. */
export interface OstraneApi {
  getContentMeta(): Promise<unknown>;
  getCredits(): Promise<unknown>;
  getBooks(): Promise<unknown>;
  getFootnotes(book: number, chapter: number): Promise<unknown>;
  quickSearch(q: string): Promise<unknown>;
  searchVerses(
    q: string,
    sort: SearchSort,
    offset: number,
    limit: number,
    book: number | null,
    wholeWords: boolean,
  ): Promise<unknown>;
  getTopic(topicId: number): Promise<unknown>;
  getTopicsForVerse(verseId: VerseId): Promise<unknown>;
  getPassage(range: VerseRangeArg): Promise<unknown>;
  formatReference(range: VerseRangeArg, style: ReferenceStyle): Promise<string | null>;
  formatChapter(book: number, chapter: number, style: ReferenceStyle): Promise<string | null>;
  listNotes(range: VerseRangeArg): Promise<unknown>;
  upsertNote(args: Record<string, unknown>): Promise<unknown>;
  deleteNote(id: string): Promise<boolean>;
  searchTopics(q: string, limit: number): Promise<unknown>;
  requestGoToVerse(verseId: VerseId): Promise<unknown>;
  listTopicLetters(): Promise<unknown>;
  listTopicRoots(letter: string): Promise<unknown>;
  listTopicSections(topicId: number): Promise<unknown>;
  listBookmarks(): Promise<unknown>;
  setBookmark(args: Record<string, unknown>): Promise<unknown>;
  listBookmarkGroups(): Promise<unknown>;
  setBookmarkGroup(args: Record<string, unknown>): Promise<unknown>;
  setBookmarkGroupMember(args: Record<string, unknown>): Promise<unknown>;
  moveBookmarkInGroup(args: Record<string, unknown>): Promise<unknown>;
  listHighlights(range: VerseRangeArg): Promise<unknown>;
  listAllHighlights(): Promise<unknown>;
  listAllNotes(): Promise<unknown>;
  setHighlight(args: Record<string, unknown>): Promise<unknown>;
  clearHighlight(range: VerseRangeArg): Promise<number>;
  exportAnnotations(path: string): Promise<unknown>;
  importAnnotations(path: string): Promise<unknown>;
  setSyncFolder(path: string | null): Promise<unknown>;
  getSyncStatus(): Promise<unknown>;
  recordVisit(verseId: VerseId): Promise<unknown>;
  listRecentPassages(): Promise<unknown>;
  exportMarkdown(path: string, currentBook: boolean): Promise<unknown>;
  takeContinueOffer(): Promise<unknown>;
}

export function createShellClient(run: CallFn = call): OstraneApi {
  const c = <T>(name: string, args?: Record<string, unknown>) => run(name, args) as Promise<T>;
  return {
    getContentMeta: () => c('getContentMeta'),
    getCredits: () => c('getCredits'),
    getBooks: () => c('getBooks'),
    getFootnotes: (book, chapter) => c('getFootnotes', { book, chapter }),
    quickSearch: (q) => c('quickSearch', { q }),
    searchVerses: (q, sort, offset, limit, book, wholeWords) =>
      c('searchVerses', { q, sort, offset, limit, book, wholeWords }),
    getTopic: (topicId) => c('getTopic', { topicId }),
    getTopicsForVerse: (verseId) => c('getTopicsForVerse', { verseId }),
    getPassage: (range) => c('getPassage', { range }),
    formatReference: (range, style) => c('formatReference', { range, style }),
    formatChapter: (book, chapter, style) => c('formatChapter', { book, chapter, style }),
    listNotes: (range) => c('listNotes', { range }),
    upsertNote: (args) => c('upsertNote', { args }),
    deleteNote: (id) => c('deleteNote', { id }),
    searchTopics: (q, limit) => c('searchTopics', { q, limit }),
    requestGoToVerse: (verseId) => c('requestGoToVerse', { verseId }),
    listTopicLetters: () => c('listTopicLetters'),
    listTopicRoots: (letter) => c('listTopicRoots', { letter }),
    listTopicSections: (topicId) => c('listTopicSections', { topicId }),
    listBookmarks: () => c('listBookmarks'),
    setBookmark: (args) => c('setBookmark', { args }),
    listBookmarkGroups: () => c('listBookmarkGroups'),
    setBookmarkGroup: (args) => c('setBookmarkGroup', { args }),
    setBookmarkGroupMember: (args) => c('setBookmarkGroupMember', { args }),
    moveBookmarkInGroup: (args) => c('moveBookmarkInGroup', { args }),
    listHighlights: (range) => c('listHighlights', { range }),
    listAllHighlights: () => c('listAllHighlights'),
    listAllNotes: () => c('listAllNotes'),
    setHighlight: (args) => c('setHighlight', { args }),
    clearHighlight: (range) => c('clearHighlight', { range }),
    exportAnnotations: (path) => c('exportAnnotations', { path }),
    importAnnotations: (path) => c('importAnnotations', { path }),
    setSyncFolder: (path) => c('setSyncFolder', { path }),
    getSyncStatus: () => c('getSyncStatus'),
    recordVisit: (verseId) => c('recordVisit', { verseId }),
    listRecentPassages: () => c('listRecentPassages'),
    exportMarkdown: (path, currentBook) => c('exportMarkdown', { path, currentBook }),
    takeContinueOffer: () => c('takeContinueOffer'),
  };
}
