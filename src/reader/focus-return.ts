// Where focus goes back when a dialog closes. The frame makes the page behind a dialog inert in
// the same commit that mounts it, which drops focus before the dialog can read it; so the last
// element focused outside any dialog is tracked for the whole page.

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
