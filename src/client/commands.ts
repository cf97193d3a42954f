// Every command the page sends, with the arguments the bridge reads and the answer it gives, so a
// misspelt name, a missing key or a misread answer fails to compile instead of failing at run time.
import type {
  Bookmark,
  BookmarkGroup,
  BookSummary,
  ChapterResult,
  ContentMeta,
  ContinueOffer,
  Credits,
  ExportResult,
  Footnote,
  HeadingRef,
  Highlight,
  HighlightEntry,
  JumpResult,
  MergeReport,
  MoveBookmarkArgs,
  Note,
  NoteEntry,
  OutlineEntry,
  Passage,
  Position,
  QuickSearchResult,
  RecentPassage,
  RefStyle,
  SearchOrder,
  SearchPage,
  SetBookmarkArgs,
  SetBookmarkGroupArgs,
  SetGroupMemberArgs,
  SetHighlightArgs,
  SetPositionArgs,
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

type None = Record<string, never>;
type Book = { book: number };
type BookChapter = { book: number; chapter: number };
type InRange = { range: VerseRangeArg };

/** The engine's commands the front end sends: arguments and answer. */
export interface EngineCommands {
  getBooks: { args: None; result: BookSummary[] };
  getChapter: { args: BookChapter; result: ChapterResult };
  getFootnotes: { args: BookChapter; result: Footnote[] };
  getCrossRefs: { args: { blockId: number }; result: HeadingRef[] };
  getOutline: { args: Book; result: OutlineEntry[] };
  getPassage: { args: InRange; result: Passage };
  parseReference: { args: { input: string }; result: JumpResult | null };
  formatReference: { args: InRange & { style: RefStyle }; result: string | null };
  formatChapter: { args: BookChapter & { style: RefStyle }; result: string | null };
  requestGoToVerse: { args: { verseId: VerseId }; result: null };
  quickSearch: { args: { q: string }; result: QuickSearchResult };
  searchVerses: {
    args: { q: string; sort: SearchOrder; offset: number; limit: number; book?: number | null; wholeWords: boolean };
    result: SearchPage;
  };
  listTopicLetters: { args: None; result: TopicLetter[] };
  listTopicRoots: { args: { letter: string }; result: TopicHit[] };
  listTopicSections: { args: { topicId: number }; result: TopicSection[] };
  getTopic: { args: { topicId: number }; result: Topic };
  getTopicsForVerse: { args: { verseId: VerseId }; result: TopicHit[] };
  searchTopics: { args: { q: string; limit: number }; result: TopicHit[] };
  listHighlights: { args: InRange; result: Highlight[] };
  listAllHighlights: { args: None; result: HighlightEntry[] };
  setHighlight: { args: { args: SetHighlightArgs }; result: Highlight[] };
  clearHighlight: { args: InRange; result: number };
  listNotes: { args: InRange; result: Note[] };
  listAllNotes: { args: None; result: NoteEntry[] };
  upsertNote: { args: { args: UpsertNoteArgs }; result: Note };
  deleteNote: { args: { id: string }; result: boolean };
  listBookmarks: { args: None; result: Bookmark[] };
  setBookmark: { args: { args: SetBookmarkArgs }; result: Bookmark | null };
  listBookmarkGroups: { args: None; result: BookmarkGroup[] };
  setBookmarkGroup: { args: { args: SetBookmarkGroupArgs }; result: BookmarkGroup | null };
  setBookmarkGroupMember: { args: { args: SetGroupMemberArgs }; result: BookmarkGroup };
  moveBookmarkInGroup: { args: { args: MoveBookmarkArgs }; result: BookmarkGroup };
  getPosition: { args: { scope: string }; result: Position | null };
  setPosition: { args: { args: SetPositionArgs }; result: Position };
  takeContinueOffer: { args: None; result: ContinueOffer | null };
  recordVisit: { args: { verseId: VerseId }; result: null };
  listRecentPassages: { args: None; result: RecentPassage[] };
  exportAnnotations: { args: { path: string }; result: ExportResult };
  importAnnotations: { args: { path: string }; result: MergeReport };
  exportMarkdown: { args: { path: string; currentBook: boolean }; result: ExportResult };
  setSyncFolder: { args: { path: string | null }; result: SetSyncFolderResult };
  getSyncStatus: { args: None; result: SyncStatus };
  getContentMeta: { args: None; result: ContentMeta };
  getCredits: { args: None; result: Credits };
}

/** The commands the shell answers itself (openWindow answers the window's label, or null). */
export interface ShellCommands {
  openWindow: { args: { request: unknown }; result: string | null };
  menuShortcutsSet: { args: { overrides: Record<string, string> }; result: null };
  menuEnabledSet: { args: { enabled: Record<string, boolean> }; result: null };
  setBackConsumable: { args: { consumable: boolean }; result: null };
}

export type EngineCommand = keyof EngineCommands;
export type ShellCommand = keyof ShellCommands;
type AnyCommands = EngineCommands & ShellCommands;

/** The arguments a command takes: nothing for a command without keys, else its object. */
export type CommandArgs<N extends keyof AnyCommands> = AnyCommands[N]['args'] extends None
  ? []
  : [args: AnyCommands[N]['args']];
export type CommandResult<N extends keyof AnyCommands> = AnyCommands[N]['result'];

/** An engine call checked against the map. */
export type EngineCall = <N extends EngineCommand>(name: N, ...args: CommandArgs<N>) => Promise<CommandResult<N>>;
