// Edit ▸ Undo: one press is answered once, whether it arrives as a key press, a toast's
// button or the native menu's accelerator.
import { isTypingTarget } from './bindings';

export const UNDO_COMMAND_ID = 'edit.undo';
export const SAME_PRESS_MS = 300;

let appUndoAt = Number.NEGATIVE_INFINITY;
let nativeTextUndoAt = Number.NEGATIVE_INFINITY;
let ownTextUndo = false;

function now(): number {
  return typeof performance !== 'undefined' ? performance.now() : Date.now();
}

/** Every path that takes a toast's action notes it here. */
export function noteAppUndoTaken(): void {
  appUndoAt = now();
}

/** Counts the web view's own text undos (not the ones this module asks for). */
export function watchNativeTextUndo(target: Document = document): () => void {
  const onInput = (e: Event) => {
    if ((e as InputEvent).inputType !== 'historyUndo') return;
    if (ownTextUndo) return;
    nativeTextUndoAt = now();
  };
  target.addEventListener('input', onInput, true);
  return () => target.removeEventListener('input', onInput, true);
}

export type UndoRoute = 'text' | 'app';

export function undoRoute(focused: Element | null): UndoRoute {
  if (focused === null || !isTypingTarget(focused)) return 'app';
  if (focused instanceof HTMLSelectElement) return 'app';
  if ((focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) && (focused.readOnly || focused.disabled)) {
    return 'app';
  }
  return 'text';
}

/** Answers which undo ran ("text" or "app"), or null when the press was already answered or nothing offered one. */
export function performMenuUndo(undoLatest: () => boolean, doc: Document = document): UndoRoute | null {
  const route = undoRoute(doc.activeElement);
  const t = now();
  if (route === 'text') {
    if (t - nativeTextUndoAt < SAME_PRESS_MS) return null;
    ownTextUndo = true;
    try {
      doc.execCommand('undo');
    } finally {
      ownTextUndo = false;
    }
    return 'text';
  }
  if (t - appUndoAt < SAME_PRESS_MS) return null;
  return undoLatest() ? 'app' : null;
}

export function resetUndoClockForTests(): void {
  appUndoAt = Number.NEGATIVE_INFINITY;
  nativeTextUndoAt = Number.NEGATIVE_INFINITY;
}
