// When each route last undid something, so one press that arrives by two routes (a key press, a
// toast's button, the native menu's accelerator) is answered once. One per window, kept by the
// app store.
export const SAME_PRESS_MS = 300;

function now(): number {
  return typeof performance !== 'undefined' ? performance.now() : Date.now();
}

export class UndoClock {
  private appAt = Number.NEGATIVE_INFINITY;
  private nativeTextAt = Number.NEGATIVE_INFINITY;
  private asking = false;

  /** Every path that takes a toast's action notes it here. */
  noteAppUndo = (): void => {
    this.appAt = now();
  };

  /** The web view undid text by itself; the undos this clock asks for are not counted. */
  noteNativeTextUndo = (): void => {
    if (!this.asking) this.nativeTextAt = now();
  };

  appUndoJustRan = (): boolean => now() - this.appAt < SAME_PRESS_MS;

  textUndoJustRan = (): boolean => now() - this.nativeTextAt < SAME_PRESS_MS;

  /** Runs the page's own text undo, which the web view then reports like one of its own. */
  askTextUndo = (undo: () => void): void => {
    this.asking = true;
    try {
      undo();
    } finally {
      this.asking = false;
    }
  };
}
