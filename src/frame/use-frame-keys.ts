// Escape leaves Focus, ahead of the dispatcher installed after it (an open dialog's own Escape
// comes first, wherever the dialog listens). Ctrl+Z is the Undo command's, through the dispatcher.
import { useEffect } from 'react';
import type { AppStore } from '../shared/app-store';

export function useFrameKeys(store: AppStore): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.key !== 'Escape') return;
      const s = store.get();
      if (!s.focus || s.overlay.kind !== 'none' || s.verseSheet !== null) return;
      e.preventDefault();
      store.setFocus(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [store]);
}
