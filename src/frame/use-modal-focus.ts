// While a dialog is up, focus never rests under it: anything landing in the main region goes
// to the last open modal, and Tab wraps inside it.
import { useEffect, useSyncExternalStore, type RefObject } from 'react';
import type { AppSnapshot, AppStore } from '../shared/app-store';
import { focusTargetInModal, wrapTab } from './inert';

export const dialogUp = (s: AppSnapshot): boolean => s.overlay.kind !== 'none' || s.verseSheet !== null;

export function useModalFocus(store: AppStore, mainRef: RefObject<HTMLElement | null>): boolean {
  const up = useSyncExternalStore(store.subscribe, () => dialogUp(store.get()));
  useEffect(() => {
    if (!up) return;
    const onFocusIn = (e: FocusEvent) => {
      // A dialog closing hands focus back before this listener is gone: the store already says so.
      if (!dialogUp(store.get())) return;
      const main = mainRef.current;
      if (main === null || !(e.target instanceof Node) || !main.contains(e.target)) return;
      focusTargetInModal()?.focus();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
      wrapTab(e);
    };
    document.addEventListener('focusin', onFocusIn);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('focusin', onFocusIn);
      window.removeEventListener('keydown', onKey);
    };
  }, [up, store, mainRef]);
  return up;
}
