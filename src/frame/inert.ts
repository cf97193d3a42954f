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
