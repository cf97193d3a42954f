// The application state the chrome, the commands and the screens share, read from the frame's
// one store (app-store.ts).
import { createContext, useContext, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { Highlight, Note, NoteAnchor, NoteTarget, SetHighlightArgs, UpsertNoteArgs } from '../client';
import { AppStore, type AppSnapshot } from './app-store';
import type { AppView, Overlay } from './seams';
import { latestUndo, type Toast, type ToastAction, type ToastKind } from './toasts';

export interface AppState {
  view: AppView;
  setView: (view: AppView) => void;
  overlay: Overlay;
  setOverlay: (overlay: Overlay) => void;
  focus: boolean;
  setFocus: (on: boolean | ((current: boolean) => boolean)) => void;
  toasts: readonly Toast[];
  toast: (kind: ToastKind, message: string, action?: ToastAction) => void;
  dismissToast: (id: number) => void;
  undoArmed: boolean;
  undoLatest: () => boolean;
}

const StoreContext = createContext<AppStore | null>(null);

export function AppProvider({ children, initialView = 'reader', store }: { children: ReactNode; initialView?: AppView; store?: AppStore }) {
  const [own] = useState(() => store ?? new AppStore(initialView));
  return <StoreContext.Provider value={own}>{children}</StoreContext.Provider>;
}

export function useAppStoreOptional(): AppStore | null {
  return useContext(StoreContext);
}

export function useAppStore(): AppStore {
  const store = useContext(StoreContext);
  if (store === null) throw new Error('useApp needs an AppProvider');
  return store;
}

/** One part of the application state; the caller renders again only when that part changes. */
export function useAppSelector<T>(select: (s: AppSnapshot) => T): T {
  const store = useAppStore();
  return useSyncExternalStore(store.subscribe, () => select(store.get()));
}

const NO_STORE = new AppStore();

function stateOf(store: AppStore, s: AppSnapshot): AppState {
  return {
    view: s.view,
    setView: store.setView,
    overlay: s.overlay,
    setOverlay: store.setOverlay,
    focus: s.focus,
    setFocus: store.setFocus,
    toasts: s.toasts,
    toast: store.toast,
    dismissToast: store.dismissToast,
    undoArmed: latestUndo(s.toasts) !== null,
    undoLatest: store.undoLatest,
  };
}

export function useApp(): AppState {
  const store = useAppStore();
  const s = useSyncExternalStore(store.subscribe, store.get);
  return useMemo(() => stateOf(store, s), [store, s]);
}

export function useAppOptional(): AppState | null {
  const store = useAppStoreOptional();
  const live = store ?? NO_STORE;
  const s = useSyncExternalStore(live.subscribe, live.get);
  return useMemo(() => (store === null ? null : stateOf(store, s)), [store, s]);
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
