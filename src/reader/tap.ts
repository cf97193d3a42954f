// What a tap on the text does: the bars, a margin glyph, a verse's cursor and card, or nothing.
import type { VerseId } from '../client/records';
import { nearMiss } from './geometry';
import { verseRect } from './column';
import type { ReaderModel } from './model';
import { marginMarkAt } from './paint';
import { cursorRange } from './spine';

const QUIET = '.qw-hdg, .qw-label, .qw-chapter-mark, .qw-book, .qw-cross, .qw-chapter-notes, .qw-omitted';

/** The verse a tap names: its run, its segment (the number counts), or the nearest line box inside a paragraph. */
export function verseAt(target: Element, x: number, y: number): VerseId | null {
  const seg = target.closest('.qw-seg');
  const run = seg?.querySelector('.qw-v') ?? target.closest('.qw-v');
  if (run) return Number(run.getAttribute('data-v'));
  const p = target.closest('p.qw-p');
  if (!p) return null;
  const boxes: { left: number; right: number; top: number; bottom: number; v: number }[] = [];
  for (const r of Array.from(p.querySelectorAll('.qw-v'))) {
    if (!r.textContent) continue;
    for (const b of Array.from(r.getClientRects())) boxes.push({ left: b.left, right: b.right, top: b.top, bottom: b.bottom, v: Number(r.getAttribute('data-v')) });
  }
  const i = nearMiss(boxes, x, y);
  return i === null ? null : boxes[i]!.v;
}

export interface Tap {
  x: number;
  y: number;
  target: Element;
  touch: boolean;
  /** The press's place in a run of clicks, from the mouse event (1 for a touch). */
  clicks: number;
}

export function tapText(model: ReaderModel, column: HTMLElement, tap: Tap, chrome: { toggles: boolean; barsAway: boolean; toggle: () => void }): void {
  if (chrome.barsAway && chrome.toggles) {
    chrome.toggle();
    return;
  }
  const glyph = marginMarkAt(column, tap.x, tap.y, tap.touch);
  if (glyph) {
    model.events.onOpenVerseSheet?.(glyph.verseId, { at: 'note' });
    return;
  }
  const v = verseAt(tap.target, tap.x, tap.y);
  if (v !== null && Number.isFinite(v)) {
    const c = model.cursor;
    if (c.anchor === v && c.focus === v && tap.clicks < 2) {
      model.clearCursor();
      return;
    }
    const rect = verseRect(column, v);
    if (!rect) return;
    model.setCursor({ anchor: v, focus: v });
    model.events.onVerseCard?.({ verseId: v, rect: { top: rect.top, left: rect.left, width: rect.width, height: rect.height } });
    return;
  }
  if (cursorRange(model.cursor)) {
    model.clearCursor();
    return;
  }
  if (tap.target.closest(QUIET)) return;
  if (chrome.toggles) chrome.toggle();
}
