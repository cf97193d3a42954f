// The surface's frame: the landmark, the scrolling box that holds the keyboard, and the column.
// Presses, the wheel and keys reach the reader's model and keeper from here.
import { useRef, type ReactNode, type RefObject } from 'react';
import { withLate } from '../shared/lazy-screen';
import type { PressTracker } from './gestures';
import type { Keeper } from './landing';
import { inputCode } from './later';
import type { ReaderModel } from './model';
import { cursorRange } from './spine';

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
  const tracker = useRef<PressTracker | null>(null);
  const clicks = useRef(1);
  // What the press's events said is read as they come; the classifier may come later and decide then.
  const press = (use: (code: typeof import('./input-code'), presses: PressTracker) => void) =>
    withLate(inputCode, (code) => use(code, (tracker.current ??= new code.PressTracker())));
  const turn = (direction: -1 | 1) => model.step('chapter', direction);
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
          const { target, clientX: x, clientY: y } = e;
          const touch = e.pointerType === 'touch';
          const now = performance.now();
          press((_, presses) => presses.start(target, x, y, touch, now));
        }}
        onPointerUp={(e) => {
          const { target, clientX: x, clientY: y } = e;
          const touch = e.pointerType === 'touch';
          const now = performance.now();
          const collapsed = selectionCollapsed();
          const count = touch ? 1 : clicks.current;
          press((code, presses) => {
            const r = presses.release(x, y, now, collapsed, true, !code.leftAlone(target));
            const col = column.current;
            if (r.kind === 'turn') turn(r.direction);
            else if (r.kind === 'tap' && col) code.tapText(model, col, { x, y, target: target as Element, touch, clicks: count }, chrome());
          });
        }}
        onPointerCancel={() => {
          // a platform may cancel the pointer while the finger travels; the touch end decides
        }}
        onTouchStart={(e) => {
          keeper.letGo();
          const t = e.touches[0];
          if (e.touches.length !== 1 || !t) return;
          const { target } = e;
          const now = performance.now();
          press((_, presses) => presses.start(target, t.clientX, t.clientY, true, now, false));
        }}
        onTouchMove={keeper.dropLanding}
        onTouchEnd={(e) => {
          const t = e.changedTouches[0];
          if (!t || e.touches.length > 0) return;
          const now = performance.now();
          const collapsed = selectionCollapsed();
          press((_, presses) => {
            const r = presses.release(t.clientX, t.clientY, now, collapsed, false, false);
            if (r.kind === 'turn') turn(r.direction);
          });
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
