// The standing toasts: each with its lifetime, held while pointed at or focused, and the room they take.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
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

export const TOAST_ROOM = '--qw-chrome-toast-room';

/**
 * While toasts stand, the room from their host's top to the window's foot is published on the
 * document's root, so a dialog (a layer below them) ends above them rather than under them.
 * Measured again in the frame after a resize is reported: the dialogs this moves may be observed.
 */
export function useToastRoom(host: RefObject<HTMLElement | null>, shown: boolean): void {
  useLayoutEffect(() => {
    const el = host.current;
    const root = document.documentElement;
    if (el === null || !shown) {
      root.style.removeProperty(TOAST_ROOM);
      return;
    }
    const publish = () => {
      const room = `${Math.max(0, Math.round(window.innerHeight - el.getBoundingClientRect().top))}px`;
      if (root.style.getPropertyValue(TOAST_ROOM) !== room) root.style.setProperty(TOAST_ROOM, room);
    };
    publish();
    let frame = 0;
    const later = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          publish();
        });
    };
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(later);
    observer?.observe(el);
    window.addEventListener('resize', later);
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      window.removeEventListener('resize', later);
      root.style.removeProperty(TOAST_ROOM);
    };
  }, [host, shown]);
}

/** The toasts in their host, with the room they take published while they stand. */
export function ToastList({ host, toasts, onDismiss }: { host: RefObject<HTMLElement | null>; toasts: readonly Toast[]; onDismiss: (id: number) => void }) {
  useToastRoom(host, toasts.length > 0);
  return (
    <>
      {toasts.map((t) => (
        <ToastItem key={t.id} toast={t} onDismiss={onDismiss} />
      ))}
    </>
  );
}
