// Pure geometry of the reading surface: everything here takes rectangles and numbers.

export const ANCHOR_FRACTION = 1 / 3;
export const TOP_LINE_PX = 16;
export const NEAR_MISS_ACROSS = 44;
export const NEAR_MISS_DOWN = 12;
export const SWIPE_MIN_PX = 64;
export const SWIPE_RATIO = 1.8;
export const SWIPE_MAX_MS = 600;
export const TAP_MOVE_PX = 6;
export const FACE_ADVANCE_EM = 0.4491;

export interface RunBox {
  verseId: number;
  top: number;
  bottom: number;
}

export interface Place {
  verseId: number;
  offset: number;
}

export function anchorLine(offset: number, boxHeight: number): number {
  return offset + Math.min(offset, boxHeight * ANCHOR_FRACTION);
}

/** Merges the runs of each verse into one span, in first-seen order. */
export function verseSpans(runs: readonly RunBox[]): RunBox[] {
  const byVerse = new Map<number, RunBox>();
  for (const r of runs) {
    const s = byVerse.get(r.verseId);
    if (s === undefined) byVerse.set(r.verseId, { ...r });
    else {
      s.top = Math.min(s.top, r.top);
      s.bottom = Math.max(s.bottom, r.bottom);
    }
  }
  return [...byVerse.values()];
}

/** The verse at a content line: the containing span with the greatest top, else the first below. */
export function placeAt(spans: readonly RunBox[], line: number): Place | null {
  let best: RunBox | null = null;
  for (const s of spans) if (s.top <= line && line < s.bottom && (best === null || s.top > best.top)) best = s;
  if (best !== null) return { verseId: best.verseId, offset: (line - best.top) / (best.bottom - best.top) };
  let below: RunBox | null = null;
  for (const s of spans) if (s.top > line && (below === null || s.top < below.top)) below = s;
  return below === null ? null : { verseId: below.verseId, offset: 0 };
}

/** The position under the anchor line and the verse at the top of the reading area. */
export function readPlaces(
  runs: readonly RunBox[],
  offset: number,
  boxHeight: number,
  inset: number,
): { position: Place | null; topVerse: number | null } {
  const spans = verseSpans(runs);
  const position = placeAt(spans, anchorLine(offset, boxHeight));
  const top = placeAt(spans, offset + inset + TOP_LINE_PX);
  return { position, topVerse: top?.verseId ?? null };
}

/** The scroll offset that puts a content line on the anchor line. */
export function scrollTopForLine(line: number, boxHeight: number): number {
  const third = boxHeight * ANCHOR_FRACTION;
  return line >= 2 * third ? line - third : line / 2;
}

/**
 * A scroll offset moves in whole pixels, but content above the reading place can grow by a
 * fraction of one. A spacer of less than a pixel at the top of the column takes the fraction, so
 * the scroll moves by exactly what the content before the place moved: `step` whole pixels, with
 * the spacer now `spacer` high (0 <= spacer < 1, in 1/64 px, the layout's own unit).
 */
export function wholeStep(delta: number, spacer: number): { step: number; spacer: number } {
  // + 0 turns a -0 into 0.
  const up = Math.ceil(delta - 1e-6) + 0;
  const t = Math.round((spacer + up - delta) * 64) / 64;
  return t < 1 ? { step: up, spacer: t } : { step: up - 1, spacer: t - 1 };
}

/** A touch release that turns the chapter: -1 for a rightward swipe (back), 1 for leftward, else 0. */
export function swipeDirection(dx: number, dy: number, ms: number): -1 | 0 | 1 {
  if (ms > SWIPE_MAX_MS) return 0;
  const across = Math.abs(dx);
  if (across < SWIPE_MIN_PX || across <= SWIPE_RATIO * Math.abs(dy)) return 0;
  return dx < 0 ? 1 : -1;
}

export interface LineBox {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** The index of the line box a tap nearly hit (44 px across, 12 px down), nearest by across + 4 × down. */
export function nearMiss(boxes: readonly LineBox[], x: number, y: number): number | null {
  let best: number | null = null;
  let bestScore = Infinity;
  boxes.forEach((b, i) => {
    const across = x < b.left ? b.left - x : x > b.right ? x - b.right : 0;
    const down = y < b.top ? b.top - y : y > b.bottom ? y - b.bottom : 0;
    if (across > NEAR_MISS_ACROSS || down > NEAR_MISS_DOWN) return;
    const score = across + 4 * down;
    if (score < bestScore) {
      bestScore = score;
      best = i;
    }
  });
  return best;
}

export type PoetBand = 'wide' | 'narrow' | 'tight';

export function charactersPerLine(contentWidth: number, fontSize: number): number {
  if (!(Number.isFinite(contentWidth) && contentWidth > 0 && Number.isFinite(fontSize) && fontSize > 0)) return 0;
  return contentWidth / (fontSize * FACE_ADVANCE_EM);
}

export function poetBand(count: number): PoetBand {
  if (!Number.isFinite(count) || count >= 40) return 'wide';
  return count >= 30 ? 'narrow' : 'tight';
}

export function justifyAllowed(count: number): boolean {
  return Number.isFinite(count) && count >= 45;
}
