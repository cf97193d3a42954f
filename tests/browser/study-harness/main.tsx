// The whole application over the reader's small engine, with the study commands added: an
// in-memory notes store, footnotes, topics and references, and commands that can be refused.
import '../../../src/styles/index.css';
import { createRoot } from 'react-dom/client';
import { App } from '../../../src/App';
import type { BookmarkGroup, Footnote, Note, NoteEntry, TopicHit } from '../../../src/client/records';
import { installNativeDouble } from '../../support/native-double.js';
import { createEngine, type EngineOptions } from '../../support/reader-engine';

interface StudyOptions extends EngineOptions {
  footnotes?: Footnote[];
  topics?: Record<string, TopicHit[]>;
  /** Command names answered with a rejection carrying this message. */
  refuse?: string[];
  refuseWith?: Record<string, string>;
  prefs?: Record<string, unknown>;
}

const w = window as unknown as { __STUDY_OPTIONS__?: StudyOptions; __study: unknown };
const opts = w.__STUDY_OPTIONS__ ?? {};
let emitChanged: (ids: number[]) => void = () => {};
const engine = createEngine({ ...opts, refuse: [] }, (ids) => emitChanged(ids));
const books = new Map<number, string>();
let notes: Note[] = [...(opts.notes ?? [])];
let next = 1;
const packed = (n: Note) => (n.anchor.scope === 'verse' ? n.anchor.anchor.verseId : n.anchor.scope === 'chapter' ? n.anchor.book * 1e6 + n.anchor.chapter * 1000 : n.anchor.book * 1e6);
const bookName = (b: number) => books.get(b) ?? `Book ${b}`;
const refOf = (v: number) => (v % 1_000_000 === 0 ? bookName(v / 1e6) : v % 1000 === 0 ? `${bookName(Math.floor(v / 1e6))} ${Math.floor(v / 1000) % 1000}` : `${bookName(Math.floor(v / 1e6))} ${Math.floor(v / 1000) % 1000}:${v % 1000}`);
const headingOf = (v: number) => (v % 1_000_000 === 0 ? bookName(v / 1e6) : refOf(Math.floor(v / 1000) * 1000));
const groups = (engine.groups as BookmarkGroup[]);

const study: Record<string, (args: Record<string, unknown>) => unknown> = {
  listNotes: ({ range }) => {
    const r = range as { startVerseId: number; endVerseId: number };
    return notes.filter((n) => !n.deleted && packed(n) >= r.startVerseId && packed(n) <= r.endVerseId);
  },
  listAllNotes: (): NoteEntry[] =>
    [...notes].filter((n) => !n.deleted).sort((a, b) => packed(a) - packed(b)).map((n) => ({ note: n, reference: refOf(packed(n)), heading: headingOf(packed(n)) })),
  upsertNote: ({ args }) => {
    const a = args as { id: string | null; target: { scope: string; verseId?: number; book?: number; chapter?: number }; body: Note['body'] };
    const anchor = (a.target.scope === 'verse' ? { scope: 'verse', anchor: { verseId: a.target.verseId!, quote: '', contentSha256: '', span: null } } : a.target) as Note['anchor'];
    const note: Note = { id: a.id ?? `n${next++}`, anchor, body: a.body, updatedAt: Date.now() + next++, deleted: false, stale: false };
    notes = [...notes.filter((n) => n.id !== note.id), note];
    emitChanged(a.target.verseId === undefined ? [] : [a.target.verseId]);
    return note;
  },
  deleteNote: ({ id }) => {
    const had = notes.some((n) => n.id === id && !n.deleted);
    notes = notes.filter((n) => n.id !== id);
    emitChanged([]);
    return had;
  },
  listAllHighlights: () => engine.highlights().map((h) => ({ highlight: h, reference: refOf(h.anchor.verseId), book: bookName(Math.floor(h.anchor.verseId / 1e6)) })),
  setBookmarkGroup: ({ args }) => {
    const a = args as { id: string | null; name: string; delete: boolean };
    if (a.id === null) {
      const g: BookmarkGroup = { id: `g${next++}`, name: a.name, bookmarkIds: [], updatedAt: Date.now(), deleted: false };
      groups.push(g);
      groups.sort((x, y) => x.name.localeCompare(y.name));
      emitChanged([]);
      return g;
    }
    const at = groups.findIndex((g) => g.id === a.id);
    if (a.delete) {
      groups.splice(at, 1);
      return null;
    }
    groups[at]!.name = a.name;
    return groups[at];
  },
  // A passage window opens; a topics window is never there, so Topics opens in this window.
  openWindow: ({ request }) => ((request as { kind: string }).kind === 'passage' ? 'passage-1' : null),
  getFootnotes: ({ book, chapter }) => (opts.footnotes ?? []).filter((f) => Math.floor(f.verseId / 1000) === (book as number) * 1000 + (chapter as number)),
  getTopicsForVerse: ({ verseId }) => opts.topics?.[String(verseId)] ?? [],
  getTopic: ({ topicId }) => ({ id: topicId, path: `Topic ${String(topicId)}`, name: `Topic ${String(topicId)}`, depth: 0, entries: [], children: [] }),
  listTopicSections: () => [],
  // Every word search finds the first verse of the chapter on screen.
  searchVerses: ({ q }) => ({ hits: [{ verseId: 1001001, text: String(q), ranges: [] }], total: 1, byBook: [{ book: 1, name: 'Genesis', count: 1 }] }),
  quickSearch: ({ q }) => ({ reference: null, suggestion: null, books: [], topics: [], verses: [{ verseId: 1001001, text: String(q), ranges: [] }], verseTotal: 30, notes: [] }),
  formatReference: ({ range }) => {
    const r = range as { startVerseId: number; endVerseId: number };
    return r.startVerseId === r.endVerseId ? refOf(r.startVerseId) : `${refOf(r.startVerseId)}–${r.endVerseId % 1000}`;
  },
};
const responders: Record<string, (args: Record<string, unknown>) => unknown> = { ...engine.responders, ...study };
for (const name of opts.refuse ?? []) responders[name] = () => Promise.reject(opts.refuseWith?.[name] ?? `${name} is refused here.`);
// When the last answer left the engine, for the page benchmarks.
const timing = window as unknown as { __lastAnswerAt: number; __answerAt: Record<string, number> };
timing.__answerAt = {};
for (const [name, respond] of Object.entries(responders)) {
  responders[name] = async (args) => {
    const answer = await respond(args);
    timing.__lastAnswerAt = performance.now();
    timing.__answerAt[name] = timing.__lastAnswerAt;
    return answer;
  };
}
void Promise.resolve(engine.responders.getBooks!({})).then((list) => {
  for (const b of list as { id: number; name: string }[]) books.set(b.id, b.name);
});

const double = installNativeDouble(window, { responders, store: { 'app.firstRunStrip': 'dismissed', ...(opts.prefs ?? {}) } });
emitChanged = (ids) => setTimeout(() => double.emit('ostrane://event', { kind: 'annotationsChanged', value: { verseIds: ids } }), 0);
w.__study = {
  notes: () => notes,
  calls: (name: string) => double.calls.filter((c: { name: string }) => c.name === name).map((c: { args: unknown }) => c.args),
  engine,
  emit: (ids: number[]) => double.emit('ostrane://event', { kind: 'annotationsChanged', value: { verseIds: ids } }),
  tombstone: (id: string) => {
    notes = notes.filter((n) => n.id !== id);
  },
};

createRoot(document.getElementById('root')!).render(<App />);
