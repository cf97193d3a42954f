// Where focus goes back when a dialog closes. The frame makes the page behind a dialog inert in
// the same commit that mounts it, which drops focus before the dialog can read it; so the last
// element focused outside any dialog is tracked for the whole page.

import { useLayoutEffect, type RefObject } from 'react';

let lastOutside: HTMLElement | null = null;
let tracking = false;

export function trackFocus(): void {
  if (tracking || typeof document === 'undefined') return;
  tracking = true;
  document.addEventListener(
    'focusin',
    (e) => {
      const el = e.target as HTMLElement | null;
      if (!el || el === document.body || el.closest('[role="dialog"]')) return;
      const menu = el.closest('[role="menu"]');
      lastOutside = menu ? (document.querySelector<HTMLElement>('[aria-haspopup][aria-expanded="true"]') ?? el) : el;
    },
    true,
  );
}
trackFocus();

/** The element to give focus back to: what had it outside any dialog, else what has it now. */
export function openerNow(): HTMLElement | null {
  const active = document.activeElement as HTMLElement | null;
  if (active && active !== document.body && !active.closest('[role="dialog"]')) return active;
  return lastOutside;
}

/** Gives focus back once the page behind is live again. */
export function returnFocus(el: HTMLElement | null): void {
  if (!el) return;
  setTimeout(() => {
    if (el.isConnected && !el.closest('[inert]')) el.focus({ preventScroll: true });
  }, 0);
}

/**
 * A dialog's focus: on mount it takes the focus (on what `first` picks inside it, else the dialog
 * itself) and, when it goes, gives it back to what had it before.
 */
export function useDialogFocus(dialog: RefObject<HTMLElement | null>, first?: (el: HTMLElement) => HTMLElement | null): void {
  useLayoutEffect(() => {
    const opener = openerNow();
    const el = dialog.current;
    ((el !== null ? first?.(el) : null) ?? el)?.focus({ preventScroll: true });
    return () => returnFocus(opener);
    // Once per dialog: the opener is what had the focus when it opened.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
