import type { CommandArgs, CommandResult, EngineCall, EngineCommand, ShellCommand, ShellCommands } from './commands';
import { forgetEarlyFor, takeEarly } from './early';
import { ApiError, toApiError } from './errors';
import { nativeApi } from './native';

import type {
  BookmarkGroup,
  Bookmark,
  BookSummary,
  ContentMeta,
  ContinueOffer,
  Credits,
  ExportResult,
  Footnote,
  Highlight,
  HighlightEntry,
  MergeReport,
  MoveBookmarkArgs,
  Note,
  NoteEntry,
  Passage,
  QuickSearchResult,
  RecentPassage,
  RefStyle,
  SearchOrder,
  SearchPage,
  SetBookmarkArgs,
  SetBookmarkGroupArgs,
  SetGroupMemberArgs,
  SetHighlightArgs,
  SetSyncFolderResult,
  SyncStatus,
  Topic,
  TopicHit,
  TopicLetter,
  TopicSection,
  UpsertNoteArgs,
  VerseId,
  VerseRangeArg,
} from './records';

// Keyed by the map's shell commands, so the list can neither miss one nor name another.
const SHELL: Record<ShellCommand, true> = { openWindow: true, menuShortcutsSet: true, menuEnabledSet: true, setBackConsumable: true };

/** The commands the shell answers itself, with no engine counterpart. */
export const SHELL_COMMANDS: readonly ShellCommand[] = Object.keys(SHELL) as ShellCommand[];
export type { ShellCommand };

export function isInsideShell(): boolean {
  return nativeApi() !== null;
}

/** Straight to the native side, past the answers held from the start. */
export function invokeDirect(name: string, args?: Record<string, unknown>): Promise<unknown> {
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

/** The mark of a chapter's latest answer ("ostrane:chapter-answer:19:119"), so a measurement can time what follows it. */
export const CHAPTER_ANSWER_MARK = 'ostrane:chapter-answer';

function markChapterAnswer(args: Record<string, unknown> | undefined): void {
  try {
    // One mark per chapter, the latest: a long read leaves no growing trail behind.
    const name = `${CHAPTER_ANSWER_MARK}:${String(args?.book)}:${String(args?.chapter)}`;
    performance.clearMarks(name);
    performance.mark(name);
  } catch {
    // A page without user timing measures nothing.
  }
}

function invokeNative(name: string, args?: Record<string, unknown>): Promise<unknown> {
  const early = takeEarly(name, args, nativeApi());
  let answer: Promise<unknown>;
  if (early !== null) answer = early;
  else {
    forgetEarlyFor(name);
    answer = invokeDirect(name, args);
  }
  if (name !== 'getChapter') return answer;
  return answer.then((value) => {
    markChapterAnswer(args);
    return value;
  });
}

/** Invokes an engine command, checked against the command map; every rejection arrives as an ApiError. */
export const call: EngineCall = (name, ...args) => invokeNative(name, args[0] as Record<string, unknown> | undefined) as never;

/** A command the shell answers itself, checked against the map. */
export function callShell<N extends ShellCommand>(name: N, ...args: CommandArgs<N>): Promise<ShellCommands[N]['result']> {
  return invokeNative(name, args[0] as Record<string, unknown> | undefined) as Promise<ShellCommands[N]['result']>;
}

/** A call by a name known only at run time (a test's stand-in, a generic source); prefer `call`. */
export type CallFn = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

/** `call` without the map, for code that takes a CallFn. */
export const callByName: CallFn = (name, args) => invokeNative(name, args);

/** One method per engine command the surfaces use; each packs its positional arguments. */
export interface OstraneApi {
  getContentMeta(): Promise<ContentMeta>;
  getCredits(): Promise<Credits>;
  getBooks(): Promise<BookSummary[]>;
  getFootnotes(book: number, chapter: number): Promise<Footnote[]>;
  quickSearch(q: string): Promise<QuickSearchResult>;
  searchVerses(
    q: string,
    sort: SearchOrder,
    offset: number,
    limit: number,
    book: number | null,
    wholeWords: boolean,
  ): Promise<SearchPage>;
  getTopic(topicId: number): Promise<Topic>;
  getTopicsForVerse(verseId: VerseId): Promise<TopicHit[]>;
  getPassage(range: VerseRangeArg): Promise<Passage>;
  formatReference(range: VerseRangeArg, style: RefStyle): Promise<string | null>;
  formatChapter(book: number, chapter: number, style: RefStyle): Promise<string | null>;
  listNotes(range: VerseRangeArg): Promise<Note[]>;
  upsertNote(args: UpsertNoteArgs): Promise<Note>;
  deleteNote(id: string): Promise<boolean>;
  searchTopics(q: string, limit: number): Promise<TopicHit[]>;
  requestGoToVerse(verseId: VerseId): Promise<null>;
  listTopicLetters(): Promise<TopicLetter[]>;
  listTopicRoots(letter: string): Promise<TopicHit[]>;
  listTopicSections(topicId: number): Promise<TopicSection[]>;
  listBookmarks(): Promise<Bookmark[]>;
  setBookmark(args: SetBookmarkArgs): Promise<Bookmark | null>;
  listBookmarkGroups(): Promise<BookmarkGroup[]>;
  setBookmarkGroup(args: SetBookmarkGroupArgs): Promise<BookmarkGroup | null>;
  setBookmarkGroupMember(args: SetGroupMemberArgs): Promise<BookmarkGroup>;
  moveBookmarkInGroup(args: MoveBookmarkArgs): Promise<BookmarkGroup>;
  listHighlights(range: VerseRangeArg): Promise<Highlight[]>;
  listAllHighlights(): Promise<HighlightEntry[]>;
  listAllNotes(): Promise<NoteEntry[]>;
  setHighlight(args: SetHighlightArgs): Promise<Highlight[]>;
  clearHighlight(range: VerseRangeArg): Promise<number>;
  exportAnnotations(path: string): Promise<ExportResult>;
  importAnnotations(path: string): Promise<MergeReport>;
  setSyncFolder(path: string | null): Promise<SetSyncFolderResult>;
  getSyncStatus(): Promise<SyncStatus>;
  recordVisit(verseId: VerseId): Promise<null>;
  listRecentPassages(): Promise<RecentPassage[]>;
  exportMarkdown(path: string, currentBook: boolean): Promise<ExportResult>;
  takeContinueOffer(): Promise<ContinueOffer | null>;
}

export function createShellClient(run: CallFn = callByName): OstraneApi {
  // Each method names its command and keys through the map, whatever run is.
  const c = <N extends EngineCommand>(name: N, ...args: CommandArgs<N>) =>
    run(name, args[0] as Record<string, unknown> | undefined) as Promise<CommandResult<N>>;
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
