// What the keeper reads of the column in its measure phase: the runs of a verse, the place a
// landing shows from, the element it holds still, and the runs near the screen. Reads only.
import type { VerseId } from '../client/records';
import type { RunBox } from './geometry';

/** One frame's reads of the box, and the content coordinate of any rectangle read with them. */
export interface Frame {
  box: HTMLElement;
  col: HTMLElement;
  top: number;
  scrollTop: number;
  height: number;
  max: number;
  scrollHeight: number;
  /** The band's own height in the box, without the room kept below it for a landing. */
  content: number;
  inset: number;
  /** How far this frame's write of the spacer moves everything below it. */
  shift: number;
  ct: (r: DOMRect) => number;
}

/** What stays put across commits: an element and its top in content coordinates. */
export interface Anchor {
  el: Element;
  top: number;
}

export function firstRun(column: ParentNode, verseId: VerseId): HTMLElement | null {
  return column.querySelector<HTMLElement>(`.qw-v[data-v="${verseId}"]`);
}

/** The union of a verse's non-empty runs' boxes, in the window's coordinates. */
export function verseRect(column: ParentNode, verseId: VerseId): DOMRect | null {
  let top = Infinity;
  let left = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const r of Array.from(column.querySelectorAll<HTMLElement>(`.qw-v[data-v="${verseId}"]`))) {
    if (!r.textContent) continue;
    for (const b of Array.from(r.getClientRects())) {
      top = Math.min(top, b.top);
      left = Math.min(left, b.left);
      right = Math.max(right, b.right);
      bottom = Math.max(bottom, b.bottom);
    }
  }
  return Number.isFinite(top) ? new DOMRect(left, top, right - left, bottom - top) : null;
}

/** Whether the chapter holding `run` is a long one whose later blocks are still to come. */
export function partial(run: Element): boolean {
  return run.closest('.qw-chapter')?.hasAttribute('data-partial') === true;
}

/** The paragraph a landing shows from, with the headings and cross-references just above it. */
export function scrollTargetFor(run: HTMLElement): Element {
  const p = run.closest('.qw-p') ?? run;
  let target: Element = p;
  for (let prev = p.previousElementSibling; prev; prev = prev.previousElementSibling) {
    if (prev.matches('.qw-cross, .qw-hdg, .qw-label')) target = prev;
    else break;
  }
  return target;
}

/** The first run (else chapter) whose box reaches below the top of the box: insertions above it are kept out of sight. */
export function readAnchor(f: Frame, offset: number): Anchor | null {
  let last: Anchor | null = null;
  for (const slot of Array.from(f.col.querySelectorAll<HTMLElement>('.qw-slot'))) {
    const r = slot.getBoundingClientRect();
    if (r.height === 0) continue;
    const top = f.ct(r);
    last = { el: slot, top };
    if (top + r.height <= offset) continue;
    for (const run of Array.from(slot.querySelectorAll<HTMLElement>('.qw-v'))) {
      if (!run.textContent) continue;
      const rr = run.getBoundingClientRect();
      if (f.ct(rr) + rr.height > offset) return { el: run, top: f.ct(rr) };
    }
    return last;
  }
  return last;
}

/** The runs of the chapters within a viewport of the box, in content coordinates. */
export function runBoxes(f: Frame, offset: number): RunBox[] {
  const out: RunBox[] = [];
  for (const slot of Array.from(f.col.querySelectorAll<HTMLElement>('.qw-slot'))) {
    const s = slot.getBoundingClientRect();
    const top = f.ct(s);
    if (s.height === 0 || top + s.height < offset - f.height || top > offset + 2 * f.height) continue;
    for (const run of Array.from(slot.querySelectorAll<HTMLElement>('.qw-v'))) {
      const r = run.getBoundingClientRect();
      if (r.height === 0) continue;
      out.push({ verseId: Number(run.getAttribute('data-v')), top: f.ct(r), bottom: f.ct(r) + r.height });
    }
  }
  return out;
}
