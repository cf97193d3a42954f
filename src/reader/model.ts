// The reader's state as one value outside the view: the spine, the band, the history, the cursor
// and the landing. Components read it through useSyncExternalStore; the frame reads one small
// snapshot and drives the reader through the controller, which is this model's own methods.
import type { Footnote, VerseId } from '../client/records';
import type {
  Direction,
  GoToVerseOptions,
  JumpOptions,
  ReaderController,
  ReaderSelection,
  ReaderSnapshot,
  ShareDelivery,
  SpanPaint,
  StepUnit,
  VerseCard,
} from '../shared/seams';
import { copyPassageToClipboard } from './clipboard';
import { loadCopy, loadWrites } from './later';
import type { WriteHooks, WriteTarget } from './marks';
import type { ReaderSource } from './source';
import {
  bandFrom,
  buildSpine,
  chapterAt,
  cursorRange,
  extendBand,
  extendCursor,
  History,
  moveCursor,
  NO_CURSOR,
  seqOfVerse,
  type CursorState,
  type Place,
  type Spine,
} from './spine';

export const SOURCE_ANSWER_CEILING_MS = 10_000;
export const WAITING_SAID_AFTER_MS = 250;
export const CANON_START_NOTICE = 'This is the beginning of the Bible.';
export const CANON_END_NOTICE = 'This is the end of the Bible.';

/** A jump waiting for its chapter to be laid out. */
export interface Landing {
  verseId: VerseId;
  end: VerseId | null;
  offset: number | undefined;
  wash: boolean;
  spans: readonly SpanPaint[] | null;
}

/** What the components render from. Replaced, never changed in place. */
export interface ReaderState {
  readonly spine: Spine | null;
  readonly openError: string | null;
  readonly waited: boolean;
  readonly band: readonly number[];
  /** True when the band was rebuilt around a far target: the view starts again from the top. */
  readonly rebased: number;
  readonly positionError: string | null;
  readonly cursor: CursorState;
  readonly epoch: number;
}

/** The outlets the surface's props give the model, set anew on every commit. */
export interface ReaderEvents {
  onPositionChange?: (position: Place, shownVerse: VerseId | null) => void;
  onNotice?: (message: string) => void;
  onHistoryDepth?: (depth: number) => void;
  onOpenVerseSheet?: (verseId: VerseId, options?: { compose?: boolean; at?: 'note' }) => void;
  onAnnouncement?: (message: string, undo?: () => Promise<unknown> | void) => void;
  onAnnotationProblem?: (message: string) => void;
  onVerseCard?: (card: VerseCard | null) => void;
  onFootnote?: (footnote: Footnote, marker: HTMLElement) => void;
  onNavigate?: (verseId: VerseId) => void;
}

/** The page-side operations the model asks of the mounted view. */
export interface ReaderView {
  /** Lands the pending jump if its chapter is laid out. */
  land: () => void;
  /** Verse ids in the band, in reading order. */
  verseOrder: () => VerseId[];
  /** Whether a verse is outside the visible box. */
  offscreen: (verseId: VerseId) => boolean;
  page: (direction: Direction) => void;
  holdPlace: () => void;
  paintSpans: (spans: readonly SpanPaint[]) => void;
  /** Whether a chapter's readable answer is already in hand, so it can go in without a wait. */
  inHand: (seq: number) => boolean;
}

function messageOf(e: unknown): string {
  if (e !== null && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string') return (e as { message: string }).message;
  return String(e);
}

export type { JumpOptions, ReaderSnapshot };

const EMPTY_SNAPSHOT: ReaderSnapshot = { verse: null, referenceText: null, historyDepth: 0 };

export class ReaderModel {
  readonly source: ReaderSource;
  events: ReaderEvents = {};
  view: ReaderView | null = null;
  readonly history = new History();
  /** The reading position last read or landed. */
  position: Place | null = null;
  /** The verse whose first line is at the top of the box, or the landed verse while the landing stands. */
  shown: VerseId | null = null;
  /** The verse the last landing put at the reading line, until the reader moves the text. */
  landed: VerseId | null = null;
  pending: Landing | null = null;
  selection: ReaderSelection | null = null;
  color: string;
  readonly controller: ReaderController;

  private state: ReaderState;
  private snapshot: ReaderSnapshot = EMPTY_SNAPSHOT;
  private listeners = new Set<() => void>();
  private held: (Landing & { push: boolean }) | null = null;
  private live = true;
  private round = 0;
  private timers: ReturnType<typeof setTimeout>[] = [];
  private waitTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(source: ReaderSource, color = 'amber') {
    this.source = source;
    this.color = color;
    this.state = { spine: null, openError: null, waited: false, band: [], rebased: 0, positionError: null, cursor: NO_CURSOR, epoch: 0 };
    this.controller = this.makeController();
  }

  // The store.
  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  getState = (): ReaderState => this.state;
  getSnapshot = (): ReaderSnapshot => this.snapshot;

  private set(patch: Partial<ReaderState>): void {
    this.state = { ...this.state, ...patch };
    this.notify();
  }
  private notify(): void {
    for (const l of [...this.listeners]) l();
  }
  private republish(): void {
    const verse = this.position?.verseId ?? null;
    const referenceText = this.referenceOf(verse);
    const historyDepth = this.history.back.length;
    const s = this.snapshot;
    if (s.verse === verse && s.referenceText === referenceText && s.historyDepth === historyDepth) return;
    this.snapshot = { verse, referenceText, historyDepth };
    this.notify();
  }

  get spine(): Spine | null {
    return this.state.spine;
  }
  get band(): readonly number[] {
    return this.state.band;
  }
  get cursor(): CursorState {
    return this.state.cursor;
  }

  // Opening: the book list with its ceiling, then the spine and the first band.
  open(opening: Place | null): void {
    // A second open (a remount of the same source) supersedes the first.
    this.live = true;
    const round = ++this.round;
    const later = (ms: number, f: () => void) => this.timers.push(setTimeout(f, ms));
    let answered = false;
    later(WAITING_SAID_AFTER_MS, () => this.live && this.set({ waited: true }));
    later(SOURCE_ANSWER_CEILING_MS, () => {
      if (!this.live || answered) return;
      answered = true;
      this.held = null;
      this.set({ openError: 'The book list did not load. The source never answered.' });
    });
    this.source.books().then(
      (books) => {
        if (!this.live || answered || round !== this.round) return;
        answered = true;
        const spine = buildSpine(books);
        this.set({ spine });
        const held = this.held;
        this.held = null;
        if (held) {
          this.goToVerse(held.verseId, held, held.push);
          return;
        }
        let first = 0;
        if (opening) {
          try {
            first = seqOfVerse(spine, opening.verseId);
          } catch (e) {
            this.set({ positionError: messageOf(e) });
            return;
          }
          this.pending = { verseId: opening.verseId, end: null, offset: opening.offset, wash: false, spans: null };
        }
        // The opened chapter alone first; the view adds the rest of the band once it has painted.
        // An empty book list has no chapter to open.
        this.set({ band: bandFrom(spine, first).slice(0, 1) });
      },
      (e: unknown) => {
        if (!this.live || answered || round !== this.round) return;
        answered = true;
        this.held = null;
        this.set({ openError: messageOf(e) });
      },
    );
  }

  dispose(): void {
    this.live = false;
    for (const t of this.timers) clearTimeout(t);
    this.timers = [];
    if (this.waitTimer) clearTimeout(this.waitTimer);
    this.view = null;
  }

  get isLive(): boolean {
    return this.live;
  }

  // The band.
  setBand(band: readonly number[], rebased = false): void {
    if (!rebased) {
      this.set({ band });
      return;
    }
    // A new band says it is preparing only once it has itself waited.
    const n = this.state.rebased + 1;
    this.set({ band, rebased: n, waited: false });
    if (this.waitTimer) clearTimeout(this.waitTimer);
    this.waitTimer = setTimeout(() => this.live && this.state.rebased === n && this.set({ waited: true }), WAITING_SAID_AFTER_MS);
  }

  /** Marks, notes and bookmarks are read again. */
  bump = (): void => this.set({ epoch: this.state.epoch + 1 });

  // The reading position.
  /** A landing stood: the model takes it now, before the frame is told. */
  holdLanding(place: Place): void {
    this.landed = place.verseId;
    this.shown = place.verseId;
    this.position = place;
  }
  /** A landing stood: the landed verse is the one shown. */
  recordLanding(place: Place): void {
    this.landed = place.verseId;
    this.shown = place.verseId;
    this.publish(place);
  }
  /** Says the reading position to the frame. */
  publish(place: Place): void {
    this.position = place;
    this.republish();
    this.events.onPositionChange?.(place, this.shown);
  }
  /** Takes a read position without telling the frame yet (a scroll in progress). */
  notePosition(place: Place, shown: VerseId | null): void {
    this.position = place;
    this.shown = shown;
    this.landed = null;
    this.republish();
  }

  private referenceOf(verse: VerseId | null): string | null {
    const sp = this.state.spine;
    if (!sp || verse === null) return null;
    try {
      const { book, chapter } = chapterAt(sp, seqOfVerse(sp, verse));
      return `${book.refName} ${chapter}:${verse % 1000}`;
    } catch {
      return null;
    }
  }

  // The cursor.
  setCursor(cursor: CursorState): void {
    if (cursor.anchor === this.state.cursor.anchor && cursor.focus === this.state.cursor.focus) return;
    this.set({ cursor });
  }
  clearCursor = (): void => {
    this.setCursor(NO_CURSOR);
    this.events.onVerseCard?.(null);
  };

  writeTarget(): WriteTarget | null {
    if (this.selection) return this.selection.args;
    const range = cursorRange(this.state.cursor);
    return range ? { startVerseId: range[0], endVerseId: range[1], startOffset: null, endOffset: null } : null;
  }

  // Going places.
  goToVerse(verseId: VerseId, opts: GoToVerseOptions & { end?: VerseId | null; spans?: readonly SpanPaint[] | null } = {}, push = opts.push !== false): void {
    const landing: Landing = { verseId, end: opts.end ?? null, offset: opts.offset, wash: opts.wash ?? false, spans: opts.spans ?? null };
    const sp = this.state.spine;
    if (!sp) {
      this.held = { ...landing, push };
      return;
    }
    let seq: number;
    try {
      seq = seqOfVerse(sp, verseId);
    } catch (e) {
      this.set({ positionError: messageOf(e) });
      return;
    }
    if (push && this.position) {
      this.history.push(this.position);
      this.historyChanged();
    }
    if (this.state.positionError !== null) this.set({ positionError: null });
    this.pending = landing;
    this.landed = null;
    const band = this.state.band;
    if (band.includes(seq)) {
      this.view?.land();
      return;
    }
    // The chapter just past an edge of the band, read ahead: it joins the band, which keeps what
    // it holds, and the landing waits only for that one chapter's layout.
    const edge = band.length === 0 ? 0 : seq === band[band.length - 1]! + 1 ? 1 : seq === band[0]! - 1 ? -1 : 0;
    if (edge !== 0 && this.view?.inHand(seq)) {
      this.setBand(extendBand(sp, band, edge));
      return;
    }
    // A far jump: the target chapter alone first; the view adds the rest once it has painted.
    this.setBand([seq], true);
  }

  jumpTo = (verseId: VerseId, options: JumpOptions = {}): void => {
    this.goToVerse(verseId, { wash: options.wash !== false, end: options.end ?? null, spans: options.spans ?? null }, options.push !== false);
  };

  private historyChanged(): void {
    this.events.onHistoryDepth?.(this.history.back.length);
    this.republish();
  }

  goToSeq(target: number, direction: Direction): void {
    const sp = this.state.spine;
    if (!sp) return;
    if (target < 0 || target >= sp.total) {
      this.events.onNotice?.(direction < 0 ? CANON_START_NOTICE : CANON_END_NOTICE);
      return;
    }
    const { book, chapter } = chapterAt(sp, target);
    this.goToVerse(book.number * 1_000_000 + chapter * 1_000 + 1, { offset: 0 });
  }

  step = (unit: StepUnit, direction: Direction): void => {
    const sp = this.state.spine;
    const p = this.position;
    if (!sp || !p) return;
    if (unit === 'verse') {
      const cursor = this.state.cursor;
      // With no cursor yet, it starts at the verse landed on, else at the reading position.
      const start = cursor.focus === null ? (this.landed ?? p.verseId) : null;
      const next = moveCursor(cursor, this.view?.verseOrder() ?? [], direction, start);
      this.setCursor(next);
      if (next.focus !== null && this.view?.offscreen(next.focus)) this.goToVerse(next.focus, { offset: 0 }, false);
      return;
    }
    if (unit === 'chapter') {
      this.goToSeq(seqOfVerse(sp, p.verseId) + direction, direction);
      return;
    }
    const i = sp.books.findIndex((b) => b.number === Math.floor(p.verseId / 1_000_000));
    const next = sp.books[i + direction];
    if (!next) this.events.onNotice?.(direction < 0 ? CANON_START_NOTICE : CANON_END_NOTICE);
    else this.goToVerse(next.firstVerseId, { offset: 0 });
  };

  back = (): void => {
    const p = this.position;
    if (!p) return;
    const to = this.history.goBack(p);
    this.historyChanged();
    if (to) this.goToVerse(to.verseId, { offset: to.offset }, false);
  };

  forward = (): void => {
    const p = this.position;
    if (!p) return;
    const to = this.history.goForward(p);
    this.historyChanged();
    if (to) this.goToVerse(to.verseId, { offset: to.offset }, false);
  };

  continueReading = async (o?: { push?: boolean }): Promise<void> => {
    if (!this.source.getPosition) return;
    try {
      const stored = await this.source.getPosition('reader');
      if (stored && this.live) this.goToVerse(stored.verseId, {}, o?.push !== false);
    } catch (e) {
      this.set({ positionError: messageOf(e) });
    }
  };

  currentReference = (): string | null => this.referenceOf(this.position?.verseId ?? null);

  private makeController(): ReaderController {
    const source = this.source;
    const hooks: WriteHooks = {
      bump: this.bump,
      announce: (m, undo) => this.events.onAnnouncement?.(m, undo),
      problem: (m) => this.events.onAnnotationProblem?.(m),
    };
    const loadSelection = () => {
      const t = this.writeTarget();
      return () => (t === null ? Promise.resolve(null) : loadCopy().then((m) => m.passageWithLayout(source, t.startVerseId, t.endVerseId)));
    };
    // A plain object of own members: the frame copies it to withhold one.
    const c: ReaderController = {
      isReady: () => this.state.spine !== null,
      goToVerse: (v, o) => this.goToVerse(v, o ?? {}),
      jumpTo: this.jumpTo,
      subscribe: this.subscribe,
      getSnapshot: this.getSnapshot,
      step: this.step,
      page: (direction) => this.view?.page(direction),
      extendSelection: (direction) => this.setCursor(extendCursor(this.state.cursor, this.view?.verseOrder() ?? [], direction)),
      back: this.back,
      forward: this.forward,
      continueReading: this.continueReading,
      holdPlace: () => this.view?.holdPlace(),
      hasCursor: () => cursorRange(this.state.cursor) !== null,
      clearCursor: this.clearCursor,
      openVerseSheet: () => {
        const t = this.writeTarget();
        if (t) this.events.onOpenVerseSheet?.(t.startVerseId);
      },
      note: () => {
        const t = this.writeTarget();
        if (t) this.events.onOpenVerseSheet?.(t.startVerseId, { compose: true });
      },
      currentReference: this.currentReference,
      paintSpans: (spans) => this.view?.paintSpans(spans),
    };
    const { resolveRange, resolveReference } = source;
    if (resolveRange || resolveReference) {
      c.goTo = async (ref) => {
        try {
          const r = resolveRange ? await resolveRange(ref) : await resolveReference!(ref).then((v) => (v === null ? null : { start: v, end: v }));
          if (r === null || !this.live) return;
          const v = r.start;
          // A range is marked as a whole where it lands; a single verse lands plain.
          const range = r.end > v;
          this.goToVerse(v, { end: range ? r.end : null, wash: range }, true);
          source.recordVisit?.(v).catch(() => {});
        } catch (e) {
          this.set({ positionError: messageOf(e) });
        }
      };
    }
    if (source.passage) {
      c.copyWithReference = () =>
        copyPassageToClipboard(loadSelection(), navigator.clipboard, {
          onCopied: (ref) => this.events.onAnnouncement?.(`Copied ${ref}`),
          onProblem: (m) => this.events.onAnnotationProblem?.(m),
        });
      c.share = (deliver: ShareDelivery) => {
        // The selection is taken as the share is asked for, before the copy code has loaded.
        const load = loadSelection();
        return loadCopy().then((m) => m.sharePassage(load, deliver, (msg) => this.events.onAnnotationProblem?.(msg)));
      };
    }
    if (source.setHighlight) {
      c.highlight = (color, o) => {
        const t = this.writeTarget();
        if (!t) return;
        const key = color ?? this.color;
        this.color = key;
        return loadWrites().then((m) => m.writeHighlight(source, t, key, o?.undoable === true, hooks));
      };
    }
    if (source.clearHighlight) {
      c.clearHighlight = () => {
        const t = this.writeTarget();
        return t ? loadWrites().then((m) => m.removeHighlights(source, t, hooks)) : undefined;
      };
    }
    if (source.setBookmark && source.listBookmarks) {
      c.bookmark = () => {
        const t = this.writeTarget();
        return t ? loadWrites().then((m) => m.toggleBookmark(source, t.startVerseId, hooks)) : undefined;
      };
    }
    return c;
  }
}
