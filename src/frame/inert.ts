// Regions kept mounted but out of reach: no focus, out of the accessibility tree.
export function inertAttr(on: boolean): { inert?: boolean } {
  return on ? { inert: true } : {};
}

const FOCUSABLE =
  'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The last open modal dialog's first focusable element, else the dialog itself. */
export function focusTargetInModal(doc: Document = document): HTMLElement | null {
  const dialogs = doc.querySelectorAll<HTMLElement>('[role="dialog"][aria-modal="true"]');
  const dialog = dialogs[dialogs.length - 1];
  if (dialog === undefined) return null;
  return dialog.querySelector<HTMLElement>(FOCUSABLE) ?? dialog;
}

function tabStops(dialog: HTMLElement): HTMLElement[] {
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.tabIndex >= 0 && !el.closest('[inert]') && el.getClientRects().length > 0,
  );
}

/** Keeps a Tab press inside the last open modal dialog, wrapping at its ends. */
export function wrapTab(e: KeyboardEvent, doc: Document = document): void {
  const dialogs = doc.querySelectorAll<HTMLElement>('[role="dialog"][aria-modal="true"]');
  const dialog = dialogs[dialogs.length - 1];
  if (dialog === undefined) return;
  const stops = tabStops(dialog);
  const first = stops[0];
  const last = stops[stops.length - 1];
  const active = doc.activeElement;
  if (first === undefined || last === undefined) {
    e.preventDefault();
    dialog.focus();
    return;
  }
  if (!(active instanceof Node) || !dialog.contains(active)) {
    e.preventDefault();
    (e.shiftKey ? last : first).focus();
  } else if (e.shiftKey && active === first) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && active === last) {
    e.preventDefault();
    first.focus();
  }
}
