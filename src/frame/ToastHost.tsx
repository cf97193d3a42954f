import { useEffect, useRef, useState } from 'react';
import { printChord } from '../commands/bindings';
import { useAppStore } from '../shared/app-state';
import { takeUndo, toastLifetime, type Toast } from '../shared/toasts';

function ToastItem({ toast, onDismiss }: { toast: Toast; onDismiss: (id: number) => void }) {
  const [held, setHeld] = useState({ hover: false, focus: false });
  const holdable = toast.action !== undefined || toast.kind === 'error';
  const holding = holdable && (held.hover || held.focus);
  const lifetime = toastLifetime(toast);
  const { undoClock } = useAppStore();
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;

  useEffect(() => {
    if (lifetime === null || holding) return;
    // Released, the whole lifetime starts again.
    const timer = setTimeout(() => dismissRef.current(toast.id), lifetime);
    return () => clearTimeout(timer);
  }, [lifetime, holding, toast.id]);

  return (
    <div
      className={`zvo-toast zvo-toast-${toast.kind}`}
      onMouseEnter={() => setHeld((h) => ({ ...h, hover: true }))}
      onMouseLeave={() => setHeld((h) => ({ ...h, hover: false }))}
      onFocus={() => setHeld((h) => ({ ...h, focus: true }))}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setHeld((h) => ({ ...h, focus: false }));
      }}
    >
      <span className="qw-chrome-toast-message">{toast.message}</span>
      {toast.action !== undefined && (
        <button
          type="button"
          className="zvo-btn zvo-btn-ghost qw-chrome-toast-action"
          aria-keyshortcuts="Control+Z"
          title={printChord('mod+Z')}
          onClick={() => takeUndo(toast, onDismiss, undoClock)}
        >
          {toast.action.label}
        </button>
      )}
      <button type="button" className="zvo-iconbtn qw-chrome-toast-dismiss" aria-label="Dismiss" onClick={() => onDismiss(toast.id)}>
        ×
      </button>
    </div>
  );
}

export function ToastHost({ toasts, onDismiss }: { toasts: readonly Toast[]; onDismiss: (id: number) => void }) {
  return (
    <div className="qw-chrome-toasts" role="status" aria-live="polite">
      {toasts.map((t) => (
        <ToastItem key={t.id} toast={t} onDismiss={onDismiss} />
      ))}
    </div>
  );
}
