// The study tools' one way to the engine. A member exists only when the client has its command,
// so a surface can say plainly what this build lacks.
import { subscribeOstraneEvents, type OstraneApi } from '../client';
import type {
  Bookmark,
  Footnote,
  Highlight,
  Note,
  NoteEntry,
  OstraneEvent,
  Passage,
  QuickSearchResult,
  RecentPassage,
  SearchOrder,
  SearchPage,
  SetBookmarkArgs,
  SetHighlightArgs,
  Topic,
  TopicHit,
  TopicLetter,
  TopicSection,
  UpsertNoteArgs,
  VerseId,
  VerseRangeArg,
} from '../client/records';
import { memoise } from '../reader/source';
import { bookOf, chapterOf } from './ids';

export const STUDY_METHODS = [
  'quickSearch',
  'searchVerses',
  'getTopic',
  'getTopicsForVerse',
  'searchTopics',
  'listTopicLetters',
  'listTopicRoots',
  'listTopicSections',
  'getPassage',
  'formatReference',
  'listNotes',
  'listAllNotes',
  'upsertNote',
  'deleteNote',
  'listHighlights',
  'setHighlight',
  'clearHighlight',
  'listBookmarks',
  'setBookmark',
  'listRecentPassages',
  'recordVisit',
] as const;

export interface StudySource {
  quickSearch?: (q: string) => Promise<QuickSearchResult>;
  searchVerses?: (q: string, sort: SearchOrder, offset: number, limit: number, book: number | null, wholeWords: boolean) => Promise<SearchPage>;
  topic?: (topicId: number) => Promise<Topic>;
  topicsForVerse?: (verseId: VerseId) => Promise<TopicHit[]>;
  searchTopics?: (q: string, limit: number) => Promise<TopicHit[]>;
  topicLetters?: () => Promise<TopicLetter[]>;
  topicRoots?: (letter: string) => Promise<TopicHit[]>;
  topicSections?: (topicId: number) => Promise<TopicSection[]>;
  passage?: (range: VerseRangeArg) => Promise<Passage>;
  reference?: (verseId: VerseId) => Promise<string | null>;
  rangeReference?: (range: { start: VerseId; end: VerseId }) => Promise<string | null>;
  listNotes?: (range: VerseRangeArg) => Promise<Note[]>;
  allNotes?: () => Promise<NoteEntry[]>;
  upsertNote?: (args: UpsertNoteArgs) => Promise<Note>;
  deleteNote?: (id: string) => Promise<boolean>;
  listHighlights?: (range: VerseRangeArg) => Promise<Highlight[]>;
  setHighlight?: (args: SetHighlightArgs) => Promise<Highlight[]>;
  clearHighlight?: (range: VerseRangeArg) => Promise<number>;
  listBookmarks?: () => Promise<Bookmark[]>;
  setBookmark?: (args: SetBookmarkArgs) => Promise<Bookmark | null>;
  recentPassages?: () => Promise<RecentPassage[]>;
  recordVisit?: (verseId: VerseId) => Promise<unknown>;
  footnotes?: (verseId: VerseId) => Promise<Footnote[]>;
  onAnnotationsChanged?: (handler: () => void) => () => void;
}

type Subscribe = (listener: (event: OstraneEvent) => void) => () => void;

export function createStudySource(client: Partial<OstraneApi>, subscribe: Subscribe = subscribeOstraneEvents): StudySource {
  const has = <K extends keyof OstraneApi>(k: K): boolean => typeof client[k] === 'function';
  const c = client as OstraneApi;
  const s: StudySource = {};
  if (has('quickSearch')) s.quickSearch = (q) => c.quickSearch(q);
  if (has('searchVerses')) s.searchVerses = (q, sort, offset, limit, book, wholeWords) => c.searchVerses(q, sort, offset, limit, book, wholeWords);
  if (has('getTopic')) s.topic = (id) => c.getTopic(id);
  if (has('getTopicsForVerse')) s.topicsForVerse = (v) => c.getTopicsForVerse(v);
  if (has('searchTopics')) s.searchTopics = (q, limit) => c.searchTopics(q, limit);
  if (has('listTopicLetters')) s.topicLetters = () => c.listTopicLetters();
  if (has('listTopicRoots')) s.topicRoots = (letter) => c.listTopicRoots(letter);
  if (has('listTopicSections')) s.topicSections = (id) => c.listTopicSections(id);
  if (has('getPassage')) s.passage = (range) => c.getPassage(range);
  if (has('formatReference')) {
    s.reference = memoise((v: VerseId) => c.formatReference({ startVerseId: v, endVerseId: v }, 'short'));
    s.rangeReference = ({ start, end }) => c.formatReference({ startVerseId: start, endVerseId: end }, 'full');
  }
  if (has('listNotes')) s.listNotes = (range) => c.listNotes(range);
  if (has('listAllNotes')) s.allNotes = () => c.listAllNotes();
  if (has('upsertNote')) s.upsertNote = (args) => c.upsertNote(args);
  if (has('deleteNote')) s.deleteNote = (id) => c.deleteNote(id);
  if (has('listHighlights')) s.listHighlights = (range) => c.listHighlights(range);
  if (has('setHighlight')) s.setHighlight = (args) => c.setHighlight(args);
  if (has('clearHighlight')) s.clearHighlight = (range) => c.clearHighlight(range);
  if (has('listBookmarks')) s.listBookmarks = () => c.listBookmarks();
  if (has('setBookmark')) s.setBookmark = (args) => c.setBookmark(args);
  if (has('listRecentPassages')) s.recentPassages = () => c.listRecentPassages();
  if (has('recordVisit')) s.recordVisit = (v) => c.recordVisit(v);
  if (has('getFootnotes'))
    s.footnotes = (v) => c.getFootnotes(bookOf(v), chapterOf(v)).then((list) => list.filter((f) => f.verseId === v));
  s.onAnnotationsChanged = (handler) =>
    subscribe((event) => {
      if (event.kind === 'annotationsChanged') handler();
    });
  return s;
}
