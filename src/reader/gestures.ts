// Presses on the box: one classifier for the pointer and the touch paths, with one list of the
// presses the reader leaves to their own targets.
import { swipeDirection, TAP_MOVE_PX } from './geometry';

/** Presses on these are theirs: a marker, a reference, a handle, the end row, an open note. */
export const LEFT_ALONE = '.qw-fnref, .qw-xref, .qw-handle, .qw-chapter-end, .qw-fn-ref, .qw-note-popover, .qw-chapter-note-back';

export function leftAlone(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(LEFT_ALONE) !== null;
}

export type Release = { kind: 'turn'; direction: -1 | 1 } | { kind: 'tap' } | { kind: 'none' };

interface Press {
  x: number;
  y: number;
  t: number;
  touch: boolean;
  turned: boolean;
}

/** One press at a time, from its start to its release, whichever path reports them. */
export class PressTracker {
  private press: Press | null = null;

  /** A press starts; one on a left-alone target is not tracked at all. */
  start(target: EventTarget | null, x: number, y: number, touch: boolean, now: number, fresh = true): void {
    if (leftAlone(target)) {
      this.press = null;
      return;
    }
    if (!fresh && this.press) return;
    this.press = { x, y, t: now, touch, turned: false };
  }

  /**
   * A release decides: a quick sideways touch stroke turns the chapter (once, however many paths
   * report its end), a still one is a tap, anything else nothing. `final` ends the press.
   */
  release(x: number, y: number, now: number, selectionCollapsed: boolean, final: boolean, tapAllowed: boolean): Release {
    const press = this.press;
    if (final) this.press = null;
    if (!press) return { kind: 'none' };
    const dx = x - press.x;
    const dy = y - press.y;
    if (press.touch && !press.turned && selectionCollapsed) {
      const direction = swipeDirection(dx, dy, now - press.t);
      if (direction !== 0) {
        press.turned = true;
        this.press = null;
        return { kind: 'turn', direction };
      }
    }
    if (!tapAllowed || press.turned || Math.hypot(dx, dy) > TAP_MOVE_PX || !selectionCollapsed) return { kind: 'none' };
    return { kind: 'tap' };
  }

  cancel(): void {
    this.press = null;
  }
}
