import type { VerseId } from '../client/records';
import type { ReaderBook } from './source';

export const BAND_TARGET = 5;
export const BAND_CAP = 9;

export interface Spine {
  books: ReaderBook[];
  starts: number[];
  total: number;
}

export function buildSpine(books: readonly ReaderBook[]): Spine {
  const starts: number[] = [];
  let total = 0;
  for (const b of books) {
    starts.push(total);
    total += b.chapters;
  }
  return { books: [...books], starts, total };
}

export function seqOf(spine: Spine, book: number, chapter: number): number {
  const i = spine.books.findIndex((b) => b.number === book);
  if (i < 0) throw new Error(`no book ${book} in this source`);
  const b = spine.books[i]!;
  if (!Number.isInteger(chapter) || chapter < 1 || chapter > b.chapters) {
    throw new Error(`${b.refName} has ${b.chapters} chapters; ${chapter} asked`);
  }
  return spine.starts[i]! + chapter - 1;
}

export function chapterAt(spine: Spine, seq: number): { book: ReaderBook; chapter: number } {
  if (!Number.isInteger(seq) || seq < 0 || seq >= spine.total) throw new Error(`seq ${seq} is outside the spine (${spine.total})`);
  let lo = 0;
  let hi = spine.books.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (spine.starts[mid]! <= seq) lo = mid;
    else hi = mid - 1;
  }
  return { book: spine.books[lo]!, chapter: seq - spine.starts[lo]! + 1 };
}

export function seqOfVerse(spine: Spine, verseId: VerseId): number {
  return seqOf(spine, Math.floor(verseId / 1_000_000), Math.floor(verseId / 1_000) % 1_000);
}

export function bandFrom(spine: Spine, first: number): number[] {
  const out: number[] = [];
  for (let s = Math.max(0, first); s < spine.total && out.length < BAND_TARGET; s++) out.push(s);
  return out;
}

/** One seq more towards an edge; past the cap the far edge goes. Adding nothing answers the same band. */
export function extendBand(spine: Spine, band: readonly number[], direction: -1 | 1): readonly number[] {
  if (band.length === 0) return band;
  if (direction < 0) {
    const first = band[0]!;
    if (first === 0) return band;
    const next = [first - 1, ...band];
    return next.length > BAND_CAP ? next.slice(0, BAND_CAP) : next;
  }
  const last = band[band.length - 1]!;
  if (last >= spine.total - 1) return band;
  const next = [...band, last + 1];
  return next.length > BAND_CAP ? next.slice(next.length - BAND_CAP) : next;
}

/** The band a lone landed chapter grows to once it has painted: the rest of the band below it. */
export function fillBand(spine: Spine, band: readonly number[]): readonly number[] {
  if (band.length === 0 || band.length >= BAND_TARGET) return band;
  const out = [...band];
  for (let s = band[band.length - 1]! + 1; s < spine.total && out.length < BAND_TARGET; s++) out.push(s);
  return out;
}

/** What the box's scroll geometry says about the band, as offsets in pixels. */
export interface BandView {
  offset: number;
  viewport: number;
  height: number;
  /** The reader's movement since the last read: negative up, positive down. */
  direction: number;
}

/**
 * Whether the band grows, and towards which edge: within one viewport of an edge and moving
 * towards it. A band at the cap grows only when the edge it would trim is far away.
 */
export function extensionFor(spine: Spine, band: readonly number[], v: BandView): -1 | 1 | 0 {
  if (band.length === 0) return 0;
  const nearTop = v.offset < v.viewport;
  const nearBottom = v.height - v.offset - v.viewport < v.viewport;
  const wouldTrim = band.length >= BAND_CAP;
  if (v.direction < 0 && nearTop && band[0]! > 0 && !(wouldTrim && nearBottom)) return -1;
  if (v.direction > 0 && nearBottom && band[band.length - 1]! < spine.total - 1 && !(wouldTrim && nearTop)) return 1;
  return 0;
}

/** How many chapters a reader who turns on by chapter keeps laid out after the one read. */
export const AHEAD_MARGIN = 2;

/**
 * Whether the band grows at idle so the next chapter turns land inside it: one chapter more at
 * the bottom while fewer than the margin follow the one read. Past the cap the first goes.
 */
export function extensionAhead(spine: Spine, band: readonly number[], seq: number): 1 | 0 {
  if (!band.includes(seq)) return 0;
  const last = band[band.length - 1]!;
  return last - seq < AHEAD_MARGIN && last < spine.total - 1 ? 1 : 0;
}

export interface Place {
  verseId: VerseId;
  offset: number;
}

/** Back and forward stacks of one surface. */
export class History {
  back: Place[] = [];
  forward: Place[] = [];
  push(p: Place): void {
    this.back.push(p);
    this.forward = [];
  }
  goBack(current: Place): Place | null {
    const p = this.back.pop();
    if (p === undefined) return null;
    this.forward.push(current);
    return p;
  }
  goForward(current: Place): Place | null {
    const p = this.forward.pop();
    if (p === undefined) return null;
    this.back.push(current);
    return p;
  }
}

/** The verse cursor: both ends null, or an anchor and a focus. */
export interface CursorState {
  anchor: VerseId | null;
  focus: VerseId | null;
}
export const NO_CURSOR: CursorState = { anchor: null, focus: null };

export function cursorRange(c: CursorState): [VerseId, VerseId] | null {
  if (c.anchor === null || c.focus === null) return null;
  return c.anchor <= c.focus ? [c.anchor, c.focus] : [c.focus, c.anchor];
}

export function moveCursor(c: CursorState, order: readonly VerseId[], direction: -1 | 1, topVerse: VerseId | null): CursorState {
  if (order.length === 0) return c;
  if (c.focus === null) {
    const v = topVerse !== null && order.includes(topVerse) ? topVerse : order[0]!;
    return { anchor: v, focus: v };
  }
  const i = order.indexOf(c.focus);
  const j = i < 0 ? 0 : Math.min(order.length - 1, Math.max(0, i + direction));
  return { anchor: order[j]!, focus: order[j]! };
}

export function extendCursor(c: CursorState, order: readonly VerseId[], direction: -1 | 1): CursorState {
  if (c.focus === null || c.anchor === null) return c;
  const i = order.indexOf(c.focus);
  if (i < 0) return c;
  const j = Math.min(order.length - 1, Math.max(0, i + direction));
  return { anchor: c.anchor, focus: order[j]! };
}
