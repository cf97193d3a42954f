// The toasts' live region stands from the start; the toasts' own code loads with the first toast,
// or at idle, and a toast said before it arrived shows once it has, its lifetime counted from then.
import { useRef } from 'react';
import { lazyScreen } from '../shared/lazy-screen';
import type { Toast } from '../shared/toasts';

export const ToastList = lazyScreen(() => import('./ToastList').then((m) => m.ToastList), { fallback: null });

export function ToastHost({ toasts, onDismiss }: { toasts: readonly Toast[]; onDismiss: (id: number) => void }) {
  const host = useRef<HTMLDivElement>(null);
  return (
    <div ref={host} className="qw-chrome-toasts" role="status" aria-live="polite">
      {toasts.length > 0 && <ToastList host={host} toasts={toasts} onDismiss={onDismiss} />}
    </div>
  );
}
