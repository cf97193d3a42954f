// The records that cross the command bridge, in their JSON forms (only the fields the front end
// reads). Absent optional values arrive as null. The page writes only palette keys; records read
// a colour as a string, since another device's file may carry a valid key this palette lacks.
import type { HighlightKey } from '../design/zvo-theme';

export type { HighlightKey };

export type VerseId = number;

export interface VerseRangeArg {
  startVerseId: VerseId;
  endVerseId: VerseId;
}

/** A range as the engine answers it inside other records. */
export interface IdRange {
  start: VerseId;
  end: VerseId;
}

export interface Span {
  startOffset: number;
  endOffset: number;
}

export interface Anchor {
  verseId: VerseId;
  quote: string;
  contentSha256: string;
  span: Span | null;
}

export type NoteBody = { kind: 'text'; text: string } | { kind: 'ink'; data: number[]; mime: string };

export type NoteTarget =
  | { scope: 'verse'; verseId: VerseId }
  | { scope: 'chapter'; book: number; chapter: number }
  | { scope: 'book'; book: number };

export type NoteAnchor =
  | { scope: 'verse'; anchor: Anchor }
  | { scope: 'chapter'; book: number; chapter: number }
  | { scope: 'book'; book: number };

export type RefStyle = 'full' | 'short' | 'compact';
export type SearchOrder = 'canonical' | 'relevance';

export interface SetHighlightArgs {
  id?: string | null;
  startVerseId: VerseId;
  endVerseId: VerseId;
  startOffset?: number | null;
  endOffset?: number | null;
  /** A palette key (HighlightKey) for a new mark; an undo writes back the colour it read. */
  color: string;
}

export interface UpsertNoteArgs {
  id?: string | null;
  target: NoteTarget;
  body: NoteBody;
}

export interface SetBookmarkArgs {
  verseId: VerseId;
  label: string;
  on: boolean;
}

export interface SetBookmarkGroupArgs {
  id?: string | null;
  name: string;
  delete: boolean;
}

export interface SetGroupMemberArgs {
  groupId: string;
  bookmarkId: string;
  on: boolean;
}

export interface MoveBookmarkArgs {
  bookmarkId: string;
  groupId: string;
  beforeBookmarkId?: string | null;
}

export interface SetPositionArgs {
  scope: string;
  verseId: VerseId;
}

export interface BookSummary {
  id: number;
  name: string;
  refName: string;
  abbrev: string;
  testament: 'ot' | 'nt';
  chapters: number;
  firstVerseId: VerseId;
  lastVerseId: VerseId;
}

export interface Segment {
  verseId: VerseId | null;
  marker: boolean;
  anchor: boolean;
  text: string;
  verseOffset: number;
  wj: Span[];
}

export interface Block {
  id: number;
  ord: number;
  kind: 'p' | 'hdg' | 'label';
  poetryLevel: 1 | 2 | null;
  refrain: boolean;
  declarative: boolean;
  superscription: boolean;
  segments: Segment[];
}

export type FootnoteRun =
  | { kind: 'text'; value: string }
  | { kind: 'italic'; value: string }
  | { kind: 'ref'; value: { label: string; target: VerseId | null } };

export interface Footnote {
  id: number;
  letter: string;
  verseId: VerseId;
  runs: FootnoteRun[];
}

export interface Chapter {
  book: number;
  number: number;
  blocks: Block[];
  footnotes: Footnote[];
  omitted: number[];
}

export type ChapterResult = { status: 'ok'; value: Chapter } | { status: 'unreadable'; value: { reason: string } };

export interface HeadingRef {
  label: string;
  startVerseId: VerseId | null;
  endVerseId: VerseId | null;
}

export interface OutlineEntry {
  id: number;
  level: number;
  marker: string;
  title: string;
  rangeText: string;
  startVerseId: VerseId | null;
  endVerseId: VerseId | null;
}

export interface PassageVerse {
  verseId: VerseId;
  reference: string;
  text: string;
  omitted: boolean;
}

export interface Passage {
  range: IdRange;
  reference: string;
  verses: PassageVerse[];
}

export interface BookCandidate {
  number: number;
  name: string;
  refName: string;
  abbrev: string;
  target: IdRange;
}

export type InvalidReason =
  | { kind: 'noSuchChapter'; value: { book: string; chapter: number; chapters: number } }
  | { kind: 'verseNumbersStartAtOne'; value: { book: string; chapter: number } }
  | { kind: 'rangeRunsBackwards'; value: { book: string } }
  | { kind: 'noCandidateFits'; value: { tried: InvalidReason[] } };

export type JumpResult =
  | { status: 'exact'; value: { range: IdRange; clamped: boolean } }
  | { status: 'ambiguous'; value: { candidates: BookCandidate[] } }
  | { status: 'invalid'; value: { reason: InvalidReason } };

export interface ReferenceSuggestion {
  reference: string;
  range: IdRange;
}

export interface VerseHit {
  verseId: VerseId;
  text: string;
  ranges: Span[];
}

export interface NoteHit {
  noteId: string;
  verseId: VerseId;
  excerpt: string;
  matchStart: number;
  matchEnd: number;
}

export interface TopicHit {
  topicId: number;
  path: string;
}

export interface QuickSearchResult {
  reference: JumpResult | null;
  suggestion: ReferenceSuggestion | null;
  books: BookCandidate[];
  topics: TopicHit[];
  verses: VerseHit[];
  verseTotal: number;
  notes: NoteHit[];
}

export interface BookCount {
  book: number;
  name: string;
  count: number;
}

export interface SearchPage {
  hits: VerseHit[];
  total: number;
  byBook: BookCount[];
}

export interface TopicLetter {
  letter: string;
  count: number;
}

export interface TopicTarget {
  label: string;
  startVerseId: VerseId;
  endVerseId: VerseId;
}

export interface TopicEntry {
  refText: string;
  targets: TopicTarget[];
}

export interface Topic {
  id: number;
  path: string;
  name: string;
  depth: number;
  entries: TopicEntry[];
  children: TopicHit[];
}

export interface TopicSection {
  topicId: number;
  path: string;
  entries: TopicEntry[];
}

export interface Highlight {
  id: string;
  anchor: Anchor;
  color: string;
  updatedAt: number;
  deleted: boolean;
  stale: boolean;
}

export interface HighlightEntry {
  highlight: Highlight;
  reference: string;
  book: string;
}

export interface Note {
  id: string;
  anchor: NoteAnchor;
  body: NoteBody;
  updatedAt: number;
  deleted: boolean;
  stale: boolean;
}

export interface NoteEntry {
  note: Note;
  reference: string;
  heading: string;
}

export interface Bookmark {
  id: string;
  verseId: VerseId;
  label: string;
  reference: string;
  preview: string;
  updatedAt: number;
  deleted: boolean;
}

export interface BookmarkGroup {
  id: string;
  name: string;
  bookmarkIds: string[];
  updatedAt: number;
  deleted: boolean;
}

export interface Position {
  scope: string;
  verseId: VerseId;
  updatedAt: number;
}

export interface ContinueOffer {
  deviceId: string;
  deviceName: string;
  verseId: VerseId;
  reference: string;
  updatedAt: number;
}

export interface RecentPassage {
  verseId: VerseId;
  reference: string;
}

export interface ExportResult {
  path: string;
  highlights: number;
  notes: number;
  bookmarks: number;
  bytes: number;
}

export interface RejectedFile {
  deviceId: string | null;
  fileName: string;
  reason: string;
}

export interface DroppedRecord {
  id: string;
  verseId: VerseId | null;
  reason: string;
}

export interface DeviceSkew {
  deviceId: string;
  deviceName: string;
  exportedAt: number;
  localNow: number;
  deltaMs: number;
  recordsLostToNewer: number;
}

export interface MergeReport {
  filesRead: number;
  filesRejected: RejectedFile[];
  highlightsAdded: number;
  highlightsUpdated: number;
  notesAdded: number;
  notesUpdated: number;
  bookmarksAdded: number;
  bookmarksUpdated: number;
  recordsDropped: DroppedRecord[];
  noteConflictsRecorded: number;
  clockWarnings: DeviceSkew[];
}

export type SetSyncFolderResult = { status: 'ok'; value: { path: string } } | { status: 'refused'; value: { reason: string } };

export interface PeerDevice {
  deviceId: string;
  deviceName: string;
  exportedAt: number;
  importedAt: number;
}

export interface NoteConflict {
  id: string;
  noteId: string;
  body: NoteBody;
  updatedAt: number;
  deviceId: string;
  deviceName: string;
  seen: boolean;
}

export interface SyncStatus {
  folder: string | null;
  deviceId: string;
  deviceName: string;
  lastExportAt: number | null;
  lastImportAt: number | null;
  peers: PeerDevice[];
  noteConflicts: NoteConflict[];
  staleHighlights: number;
  staleNotes: number;
  lastReport: MergeReport | null;
  lastError: string | null;
}

export interface ContentMeta {
  edition: 'reference' | 'reader';
  schemaVersion: number;
  sourceTag: string;
  sourceCommit: string;
  builtAt: string;
  versesSha256: string;
  verseCount: number;
}

export interface Credits {
  scriptureText: string;
  thisEdition: string;
  typography: string;
  compilation: string | null;
}

export type OstraneEvent =
  | { kind: 'annotationsChanged'; value: { verseIds: VerseId[] } }
  | { kind: 'goToVerse'; value: { verseId: VerseId } }
  | { kind: 'indexReady'; value?: undefined }
  | { kind: 'openUrl'; value: { url: string } };
