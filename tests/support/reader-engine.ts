// A small engine over the captured chapters, as responders for the page-side double: the reader's
// commands, an in-memory annotation store, and chapters synthesised for the rest of the canon.
import type { Block, BookSummary, Bookmark, BookmarkGroup, ChapterResult, Highlight, Note, Passage, PassageVerse } from '../../src/client/records';
import { fixtures } from './chapters';

export interface EngineOptions {
  /** "book:chapter" keys answered with a rejection, or never answered. */
  refuse?: string[];
  silent?: string[];
  /** Milliseconds before each chapter answer. */
  chapterDelayMs?: number;
  /** Per-chapter delays, "book:chapter" to milliseconds. */
  delays?: Record<string, number>;
  /** Chapters answered in place of the captured ones. */
  chapters?: Record<string, ChapterResult>;
  booksRefused?: string;
  passageDelayMs?: number;
  /** Milliseconds before each heading's cross-references answer. */
  crossRefsDelayMs?: number;
  /** Verses the Recent list names, newest first. */
  recent?: number[];
  booksSilent?: boolean;
  highlights?: Highlight[];
  notes?: Note[];
  bookmarks?: Bookmark[];
  groups?: BookmarkGroup[];
  position?: number | null;
  /** Refuses the stored reading position with this message. */
  positionRefused?: string;
}

type Responder = (args: Record<string, unknown>) => unknown;

const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function synthesise(book: BookSummary, chapter: number): ChapterResult {
  const base = book.id * 1_000_000 + chapter * 1_000;
  const blocks: Block[] = [];
  for (let p = 0; p < 4; p++) {
    const segments = [];
    for (let k = 1; k <= 5; k++) {
      const v = base + p * 5 + k;
      segments.push({ verseId: v, marker: true, anchor: true, text: '', verseOffset: 0, wj: [] });
      segments.push({ verseId: v, marker: false, anchor: false, text: `Verse ${p * 5 + k} of ${book.refName} ${chapter} goes on for a few words more.`, verseOffset: 0, wj: [] });
    }
    blocks.push({ id: base + p, ord: p, kind: 'p', poetryLevel: null, refrain: false, declarative: false, superscription: false, segments });
  }
  return { status: 'ok', value: { book: book.id, number: chapter, blocks, footnotes: [], omitted: [] } };
}

export function createEngine(opts: EngineOptions = {}, emit: (verseIds: number[]) => void = () => {}) {
  const books = fixtures.books;
  const bookOf = (n: number) => books.find((b) => b.id === n);
  let highlights = [...(opts.highlights ?? [])];
  const notes = [...(opts.notes ?? [])];
  let bookmarks = [...(opts.bookmarks ?? [])];
  const groups = [...(opts.groups ?? [])];
  let next = 1;
  const calls: string[] = [];
  /** When each chapter's answer left the engine, for the page benchmarks. */
  const answeredAt: Record<string, number> = {};

  const chapterOf = (book: number, chapter: number): ChapterResult | null => {
    const key = `${book}:${chapter}`;
    const b = bookOf(book);
    if (!b || chapter < 1 || chapter > b.chapters) return null;
    return opts.chapters?.[key] ?? fixtures.chapters[key] ?? synthesise(b, chapter);
  };

  const refOf = (v: number) => {
    const b = bookOf(Math.floor(v / 1_000_000))!;
    return `${b.refName} ${Math.floor(v / 1000) % 1000}:${v % 1000}`;
  };

  const passage = (start: number, end: number): Passage | null => {
    const verses: PassageVerse[] = [];
    for (let c = Math.floor(start / 1000); c <= Math.floor(end / 1000); c++) {
      const r = chapterOf(Math.floor(c / 1000), c % 1000);
      if (!r || r.status !== 'ok') continue;
      const texts = new Map<number, string[]>();
      for (const b of r.value.blocks) {
        if (b.kind !== 'p') continue;
        for (const s of b.segments) {
          if (s.verseId === null || s.verseId < start || s.verseId > end || s.text === '') continue;
          texts.set(s.verseId, [...(texts.get(s.verseId) ?? []), s.text]);
        }
      }
      const ids = [...texts.keys(), ...r.value.omitted.map((o) => c * 1000 + o).filter((v) => v >= start && v <= end)].sort((a, b) => a - b);
      for (const v of ids) verses.push({ verseId: v, reference: refOf(v), text: texts.get(v)?.join(' ') ?? '', omitted: !texts.has(v) });
    }
    if (verses.length === 0) return null;
    const a = refOf(start);
    const reference = start === end ? a : Math.floor(start / 1000) === Math.floor(end / 1000) ? `${a}–${end % 1000}` : `${a}–${refOf(end)}`;
    return { range: { start, end }, reference, verses };
  };

  const parse = (input: string) => {
    const m = /^\s*(.+?)\s+(\d+)(?::(\d+)(?:[-–](\d+))?)?\s*$/.exec(input);
    if (!m) return { status: 'invalid', value: { reason: { kind: 'noCandidateFits', value: { tried: [] } } } };
    const name = m[1]!.toLowerCase();
    const b = books.find((x) => x.refName.toLowerCase() === name || x.name.toLowerCase() === name);
    if (!b) return { status: 'invalid', value: { reason: { kind: 'noCandidateFits', value: { tried: [] } } } };
    const chapter = Number(m[2]);
    if (chapter > b.chapters) return { status: 'invalid', value: { reason: { kind: 'noSuchChapter', value: { book: b.name, chapter, chapters: b.chapters } } } };
    const v = b.id * 1_000_000 + chapter * 1000 + Number(m[3] ?? 1);
    const end = m[4] === undefined ? v : b.id * 1_000_000 + chapter * 1000 + Number(m[4]);
    return { status: 'exact', value: { range: { start: v, end }, clamped: false } };
  };

  const inRange = (v: number, r: { startVerseId: number; endVerseId: number }) => v >= r.startVerseId && v <= r.endVerseId;

  const responders: Record<string, Responder> = {
    getBooks: async () => {
      if (opts.booksSilent) return new Promise(() => {});
      if (opts.booksRefused !== undefined) throw opts.booksRefused;
      return books;
    },
    getChapter: async ({ book, chapter }) => {
      const key = `${book}:${chapter}`;
      calls.push(`getChapter ${key}`);
      if (opts.silent?.includes(key)) return new Promise(() => {});
      const delay = opts.delays?.[key] ?? opts.chapterDelayMs;
      if (delay) await wait(delay);
      if (opts.refuse?.includes(key)) throw `the chapter ${key} is locked`;
      const answer = chapterOf(book as number, chapter as number) ?? { status: 'unreadable', value: { reason: 'no such chapter' } };
      answeredAt[key] = performance.now();
      return answer;
    },
    formatChapter: ({ book, chapter }) => fixtures.names[`${book}:${chapter}`] ?? `${bookOf(book as number)?.refName} ${chapter}`,
    getCrossRefs: async ({ blockId }) => {
      if (opts.crossRefsDelayMs) await wait(opts.crossRefsDelayMs);
      return fixtures.crossRefs[String(blockId)] ?? [];
    },
    getOutline: ({ book }) => fixtures.outlines[String(book)] ?? [],
    parseReference: ({ input }) => parse(String(input)),
    getPassage: async ({ range }) => {
      if (opts.passageDelayMs) await wait(opts.passageDelayMs);
      const r = range as { startVerseId: number; endVerseId: number };
      return passage(r.startVerseId, r.endVerseId);
    },
    getPosition: () => {
      if (opts.positionRefused !== undefined) throw opts.positionRefused;
      return opts.position ? { scope: 'reader', verseId: opts.position, updatedAt: 1 } : null;
    },
    setPosition: ({ args }) => {
      calls.push(`setPosition ${(args as { verseId: number }).verseId}`);
      return args;
    },
    recordVisit: () => null,
    listRecentPassages: () => (opts.recent ?? []).map((verseId) => ({ verseId, reference: refOf(verseId) })),
    listHighlights: ({ range }) => {
      calls.push('listHighlights');
      return highlights.filter((h) => inRange(h.anchor.verseId, range as { startVerseId: number; endVerseId: number }));
    },
    listNotes: ({ range }) => notes.filter((n) => n.anchor.scope === 'verse' && inRange(n.anchor.anchor.verseId, range as { startVerseId: number; endVerseId: number })),
    setHighlight: ({ args }) => {
      const a = args as { id?: string | null; startVerseId: number; endVerseId: number; startOffset: number | null; endOffset: number | null; color: string };
      const out: Highlight[] = [];
      for (let v = a.startVerseId; v <= a.endVerseId; v++) {
        if (!passage(v, v)) continue;
        const span = v === a.startVerseId && a.startOffset !== null ? { startOffset: a.startOffset, endOffset: v === a.endVerseId && a.endOffset !== null ? a.endOffset : 9999 } : null;
        const h: Highlight = { id: a.id ?? `h${next++}`, anchor: { verseId: v, quote: '', contentSha256: '', span }, color: a.color, updatedAt: Date.now(), deleted: false, stale: false };
        highlights = [...highlights.filter((x) => x.anchor.verseId !== v), h];
        out.push(h);
      }
      emit(out.map((h) => h.anchor.verseId));
      return out;
    },
    clearHighlight: ({ range }) => {
      const r = range as { startVerseId: number; endVerseId: number };
      const gone = highlights.filter((h) => inRange(h.anchor.verseId, r));
      highlights = highlights.filter((h) => !gone.includes(h));
      emit(gone.map((h) => h.anchor.verseId));
      return gone.length;
    },
    listBookmarks: () => bookmarks,
    setBookmark: ({ args }) => {
      const a = args as { verseId: number; label: string; on: boolean };
      bookmarks = bookmarks.filter((b) => b.verseId !== a.verseId);
      emit([a.verseId]);
      if (!a.on) return null;
      const b: Bookmark = { id: `b${next++}`, verseId: a.verseId, label: a.label, reference: refOf(a.verseId), preview: '', updatedAt: Date.now(), deleted: false };
      bookmarks.push(b);
      return b;
    },
    listBookmarkGroups: () => groups,
    setBookmarkGroupMember: ({ args }) => {
      const a = args as { groupId: string; bookmarkId: string; on: boolean };
      const g = groups.find((x) => x.id === a.groupId)!;
      g.bookmarkIds = a.on ? [...g.bookmarkIds, a.bookmarkId] : g.bookmarkIds.filter((id) => id !== a.bookmarkId);
      return g;
    },
    moveBookmarkInGroup: ({ args }) => {
      const a = args as { bookmarkId: string; groupId: string; beforeBookmarkId?: string | null };
      const g = groups.find((x) => x.id === a.groupId)!;
      const rest = g.bookmarkIds.filter((id) => id !== a.bookmarkId);
      rest.splice(a.beforeBookmarkId ? rest.indexOf(a.beforeBookmarkId) : rest.length, 0, a.bookmarkId);
      g.bookmarkIds = rest;
      return g;
    },
  };
  return { responders, calls, answeredAt, highlights: () => highlights, bookmarks: () => bookmarks, groups };
}
