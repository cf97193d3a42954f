// Two presses the frame answers itself, ahead of the dispatcher installed after them (an open
// dialog's own Escape comes first, wherever the dialog listens): Escape leaves Focus, and Ctrl+Z
// outside a text field takes the newest toast's Undo.
import { useEffect } from 'react';
import { isTypingTarget } from '../commands/bindings';
import type { AppStore } from './app-store';

export function useFrameKeys(store: AppStore): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const s = store.get();
      if (e.key === 'Escape') {
        if (!s.focus || s.overlay.kind !== 'none' || s.verseSheet !== null) return;
        e.preventDefault();
        store.setFocus(false);
        return;
      }
      if (e.shiftKey || e.altKey || !(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== 'z') return;
      if (isTypingTarget(document.activeElement)) return;
      if (store.undoLatest()) e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [store]);
}
