// The surface's frame: the landmark, the scrolling box that holds the keyboard, and the column.
// Presses, the wheel and keys reach the reader's model and keeper from here.
import { useRef, type ReactNode, type RefObject } from 'react';
import { leftAlone, PressTracker } from './gestures';
import type { Keeper } from './landing';
import type { ReaderModel } from './model';
import { cursorRange } from './spine';
import { tapText } from './tap';

const FOCUSABLE = 'a[href], button:not([disabled]), [tabindex="0"]';

function selectionCollapsed(): boolean {
  const s = document.getSelection();
  return !s || s.isCollapsed;
}

export interface SurfaceFrameProps {
  model: ReaderModel;
  keeper: Keeper;
  box: RefObject<HTMLDivElement | null>;
  column: RefObject<HTMLDivElement | null>;
  spacer: RefObject<HTMLDivElement | null>;
  runway: RefObject<HTMLDivElement | null>;
  attributes: Record<string, string>;
  /** What a tap does with the bars, read at the tap. */
  chrome: () => { toggles: boolean; barsAway: boolean; toggle: () => void };
  children: ReactNode;
  dialog: ReactNode;
}

/** Tab from the box itself enters the text at the reading place: the first control in view, not the first in the band. */
function enterAtReadingPlace(box: HTMLElement, column: HTMLElement): boolean {
  const b = box.getBoundingClientRect();
  for (const el of Array.from(column.querySelectorAll<HTMLElement>(FOCUSABLE))) {
    const r = el.getBoundingClientRect();
    if (r.height === 0 || r.bottom <= b.top) continue;
    if (r.top >= b.bottom) return false;
    el.focus({ preventScroll: true });
    return true;
  }
  return false;
}

export function SurfaceFrame({ model, keeper, box, column, spacer, runway, attributes, chrome, children, dialog }: SurfaceFrameProps) {
  const presses = useRef(new PressTracker()).current;
  const clicks = useRef(1);
  const turn = (direction: -1 | 1) => model.step('chapter', direction);
  const tap = (x: number, y: number, target: Element, touch: boolean) => {
    const col = column.current;
    if (col) tapText(model, col, { x, y, target, touch, clicks: touch ? 1 : clicks.current }, chrome());
  };
  return (
    <main className="qw-surface" aria-label="Scripture" {...attributes}>
      <div
        className="qw-scroll"
        ref={box}
        // The box holds the keyboard, so the reading keys scroll it from the start.
        tabIndex={0}
        onScroll={keeper.onScroll}
        onBlur={(e) => {
          if (e.target === e.currentTarget) e.currentTarget.removeAttribute('data-quiet-focus');
        }}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && cursorRange(model.cursor)) model.clearCursor();
          if (e.key === 'Tab' && !e.shiftKey && e.target === box.current && column.current && enterAtReadingPlace(box.current, column.current)) e.preventDefault();
        }}
        onPointerDown={(e) => {
          keeper.letGo();
          presses.start(e.target, e.clientX, e.clientY, e.pointerType === 'touch', performance.now());
        }}
        onPointerUp={(e) => {
          const touch = e.pointerType === 'touch';
          const r = presses.release(e.clientX, e.clientY, performance.now(), selectionCollapsed(), true, !leftAlone(e.target));
          if (r.kind === 'turn') turn(r.direction);
          else if (r.kind === 'tap') tap(e.clientX, e.clientY, e.target as Element, touch);
        }}
        onPointerCancel={() => {
          // a platform may cancel the pointer while the finger travels; the touch end decides
        }}
        onTouchStart={(e) => {
          keeper.letGo();
          const t = e.touches[0];
          if (e.touches.length === 1 && t) presses.start(e.target, t.clientX, t.clientY, true, performance.now(), false);
        }}
        onTouchMove={keeper.dropLanding}
        onTouchEnd={(e) => {
          const t = e.changedTouches[0];
          if (!t || e.touches.length > 0) return;
          const r = presses.release(t.clientX, t.clientY, performance.now(), selectionCollapsed(), false, false);
          if (r.kind === 'turn') turn(r.direction);
        }}
        onWheel={keeper.dropLanding}
        onMouseDown={(e) => {
          clicks.current = e.detail;
          // A second press of a double click keeps the first press's cursor instead of selecting a word.
          if (e.detail >= 2 && (e.target as Element).closest('.qw-p')) e.preventDefault();
        }}
      >
        <div className="qw-nudge" aria-hidden="true" ref={spacer} />
        <div className="qw-column" ref={column}>
          {children}
        </div>
        <div className="qw-runway" aria-hidden="true" ref={runway} />
      </div>
      {dialog}
    </main>
  );
}
