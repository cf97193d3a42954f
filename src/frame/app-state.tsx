// The application state the chrome, the commands and the screens share.
import { createContext, useCallback, useContext, useMemo, useRef, useState, type ReactNode } from 'react';
import type { ToastAction, ToastKind } from '../commands/registry';
import type { Highlight, Note, NoteAnchor, NoteTarget, SetHighlightArgs, UpsertNoteArgs } from '../client';
import type { AppView, Overlay } from './seams';
import { latestUndo, stackToast, takeUndo, type Toast } from './toasts';

export interface AppState {
  view: AppView;
  setView: (view: AppView) => void;
  overlay: Overlay;
  setOverlay: (overlay: Overlay) => void;
  focus: boolean;
  setFocus: (on: boolean | ((current: boolean) => boolean)) => void;
  toasts: Toast[];
  toast: (kind: ToastKind, message: string, action?: ToastAction) => void;
  dismissToast: (id: number) => void;
  undoArmed: boolean;
  undoLatest: () => boolean;
}

const AppContext = createContext<AppState | null>(null);

export function AppProvider({ children, initialView = 'reader' }: { children: ReactNode; initialView?: AppView }) {
  const [view, setViewState] = useState<AppView>(initialView);
  const [overlay, setOverlayState] = useState<Overlay>({ kind: 'none' });
  const [focus, setFocus] = useState(false);
  const [toasts, setToasts] = useState<Toast[]>([]);
  const nextId = useRef(1);
  const latestToasts = useRef<Toast[]>(toasts);

  const commitToasts = useCallback((next: Toast[]) => {
    latestToasts.current = next;
    setToasts(next);
  }, []);

  const toast = useCallback(
    (kind: ToastKind, message: string, action?: ToastAction) => {
      const t: Toast = action === undefined ? { id: nextId.current++, kind, message } : { id: nextId.current++, kind, message, action };
      commitToasts(stackToast(latestToasts.current, t));
    },
    [commitToasts],
  );
  const dismissToast = useCallback(
    (id: number) => {
      const next = latestToasts.current.filter((t) => t.id !== id);
      if (next.length !== latestToasts.current.length) commitToasts(next);
    },
    [commitToasts],
  );
  const undoLatest = useCallback(() => {
    const offer = latestUndo(latestToasts.current);
    if (offer === null) return false;
    takeUndo(offer, dismissToast);
    return true;
  }, [dismissToast]);

  const setOverlay = setOverlayState;
  const setView = useCallback((next: AppView) => {
    // "notes" is never a view: the Library's Notes tab opens instead.
    if (next === 'notes') return;
    setViewState(next);
  }, []);

  const undoArmed = latestUndo(toasts) !== null;
  const value = useMemo<AppState>(
    () => ({ view, setView, overlay, setOverlay, focus, setFocus, toasts, toast, dismissToast, undoArmed, undoLatest }),
    [view, setView, overlay, setOverlay, focus, toasts, toast, dismissToast, undoArmed, undoLatest],
  );
  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}

export function useApp(): AppState {
  const value = useContext(AppContext);
  if (value === null) throw new Error('useApp needs an AppProvider');
  return value;
}

export function useAppOptional(): AppState | null {
  return useContext(AppContext);
}

export interface UndoOffer {
  done: string;
  undo: () => Promise<unknown>;
  restored: string;
  failed: string;
  after?: () => void;
}

export function failureReason(e: unknown): string {
  const message = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return message.trim() === '' ? 'The core gave no reason.' : message;
}

/** Raises "done" with an Undo; taking it runs the write and says how it went. */
export function offerUndoWith(toast: AppState['toast'], offer: UndoOffer): void {
  toast('success', offer.done, {
    label: 'Undo',
    onClick: () => {
      offer.undo().then(
        () => {
          try {
            offer.after?.();
          } catch (e) {
            console.error('ostrane: a re-read after an undo failed', e);
          }
          toast('success', offer.restored);
        },
        (e: unknown) => toast('error', `${offer.failed} ${failureReason(e)}`),
      );
    },
  });
}

export function useOfferUndo(): ((offer: UndoOffer) => void) | null {
  const app = useAppOptional();
  const toast = app?.toast;
  return useMemo(() => (toast === undefined ? null : (offer: UndoOffer) => offerUndoWith(toast, offer)), [toast]);
}

export function noteTarget(anchor: NoteAnchor): NoteTarget {
  switch (anchor.scope) {
    case 'verse':
      return { scope: 'verse', verseId: anchor.anchor.verseId };
    case 'chapter':
      return { scope: 'chapter', book: anchor.book, chapter: anchor.chapter };
    case 'book':
      return { scope: 'book', book: anchor.book };
  }
}

/** Revives the deleted highlight itself, by its own id. */
export function restoreHighlightArgs(h: Highlight): SetHighlightArgs {
  return {
    id: h.id,
    startVerseId: h.anchor.verseId,
    endVerseId: h.anchor.verseId,
    startOffset: h.anchor.span?.startOffset ?? null,
    endOffset: h.anchor.span?.endOffset ?? null,
    color: h.color,
  };
}

export function restoreNoteArgs(n: Note): UpsertNoteArgs {
  return { id: n.id, target: noteTarget(n.anchor), body: n.body };
}
