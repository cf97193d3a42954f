// Edit ▸ Undo: one press is answered once, whether it arrives as a key press, a toast's
// button or the native menu's accelerator.
import type { UndoClock } from '../shared/undo-clock';
import { isTypingTarget } from './bindings';

export const UNDO_COMMAND_ID = 'edit.undo';

/** Counts the web view's own text undos on the clock. */
export function watchNativeTextUndo(clock: UndoClock, target: Document = document): () => void {
  const onInput = (e: Event) => {
    if ((e as InputEvent).inputType === 'historyUndo') clock.noteNativeTextUndo();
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
export function performMenuUndo(clock: UndoClock, undoLatest: () => boolean, doc: Document = document): UndoRoute | null {
  const route = undoRoute(doc.activeElement);
  if (route === 'text') {
    if (clock.textUndoJustRan()) return null;
    clock.askTextUndo(() => doc.execCommand('undo'));
    return 'text';
  }
  if (clock.appUndoJustRan()) return null;
  return undoLatest() ? 'app' : null;
}
