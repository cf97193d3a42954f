// Toast stacking and the one path by which a toast's action is taken.
import type { UndoClock } from './undo-clock';

export type ToastKind = 'info' | 'success' | 'warning' | 'error';
export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface Toast {
  id: number;
  kind: ToastKind;
  message: string;
  action?: ToastAction;
}

export const PLAIN_TOAST_MS = 5000;
export const ACTION_TOAST_MS = 15000;

/** Of the existing toasts only the newest one with an action stays, then the new one joins it. */
export function stackToast(existing: readonly Toast[], next: Toast): Toast[] {
  const offer = latestUndo(existing);
  return offer === null ? [next] : [offer, next];
}

export function latestUndo(toasts: readonly Toast[]): Toast | null {
  for (let i = toasts.length - 1; i >= 0; i--) {
    const t = toasts[i]!;
    if (t.action !== undefined) return t;
  }
  return null;
}

/** How long a toast lives; null: until dismissed. */
export function toastLifetime(t: Toast): number | null {
  if (t.kind === 'error') return null;
  return t.action !== undefined ? ACTION_TOAST_MS : PLAIN_TOAST_MS;
}

/** Dismisses first, so an action is never offered twice, then runs it. */
export function takeUndo(toast: Toast, dismiss: (id: number) => void, clock: UndoClock): void {
  dismiss(toast.id);
  clock.noteAppUndo();
  toast.action?.onClick();
}
