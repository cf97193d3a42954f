// The application state the chrome, the commands and the screens share, as one store outside
// the views: the view, the open overlay, the verse sheet, the peek, the picture dialog, Focus
// and the toasts. Every change goes through its methods, so the rules hold whatever route asks.
import type { VerseId } from '../client';
import type { AppView, Overlay } from './seams';
import { latestUndo, stackToast, takeUndo, type Toast, type ToastAction, type ToastKind } from './toasts';
import { UndoClock } from './undo-clock';

export interface VerseSheetState {
  verseId: VerseId;
  compose: boolean;
  at?: 'note';
}

export interface SharedImage {
  body: string;
  citation: string;
}

export interface AppSnapshot {
  readonly view: AppView;
  readonly overlay: Overlay;
  readonly focus: boolean;
  readonly toasts: readonly Toast[];
  readonly verseSheet: VerseSheetState | null;
  readonly peekOpen: boolean;
  readonly shareImage: SharedImage | null;
}

/** The verse sheet fills it with its may-I-close-now question while it is open. */
export interface CloseGuard {
  current: (() => boolean) | null;
}

export class AppStore {
  private state: AppSnapshot;
  private readonly listeners = new Set<() => void>();
  private nextToast = 1;
  /** Asked before anything but the sheet itself closes or replaces the verse sheet. */
  readonly sheetGuard: CloseGuard = { current: null };
  /** When an undo last ran, so a press arriving by two routes is answered once. */
  readonly undoClock = new UndoClock();

  constructor(view: AppView = 'reader') {
    this.state = { view, overlay: { kind: 'none' }, focus: false, toasts: [], verseSheet: null, peekOpen: false, shareImage: null };
  }

  get = (): AppSnapshot => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private put(part: Partial<AppSnapshot>): void {
    const next = { ...this.state, ...part };
    if ((Object.keys(part) as (keyof AppSnapshot)[]).every((k) => next[k] === this.state[k])) return;
    this.state = next;
    for (const l of Array.from(this.listeners)) l();
  }

  /** The sheet may go: nothing unsaved, or no sheet at all. */
  private sheetMayGo(): boolean {
    if (this.state.verseSheet === null) return true;
    const ask = this.sheetGuard.current;
    return ask === null || ask();
  }

  setView = (view: AppView): void => {
    // "notes" is never a view: the Library's Notes tab opens instead.
    if (view === 'notes') return;
    this.put({ view });
  };

  /** Opens an overlay over whatever was open; the verse sheet is asked first and gives way. Answers whether it opened. */
  setOverlay = (overlay: Overlay): boolean => {
    if (overlay.kind !== 'none' && overlay.kind !== 'palette' && this.state.verseSheet !== null) {
      if (!this.sheetMayGo()) return false;
      this.put({ overlay, verseSheet: null, peekOpen: false });
      return true;
    }
    this.put({ overlay });
    return true;
  };

  /** Only one of the verse sheet and the peek is open: whichever opens second closes the other. */
  openVerseSheet = (sheet: VerseSheetState): boolean => {
    if (!this.sheetMayGo()) return false;
    this.put({ verseSheet: sheet, peekOpen: false });
    return true;
  };

  /** The sheet's own close, after it has settled its writing itself. */
  closeVerseSheet = (): void => this.put({ verseSheet: null });

  setPeekOpen = (open: boolean): boolean => {
    if (!open) {
      this.put({ peekOpen: false });
      return true;
    }
    if (!this.sheetMayGo()) return false;
    this.put({ peekOpen: true, verseSheet: null });
    return true;
  };

  setShareImage = (shareImage: SharedImage | null): void => this.put({ shareImage });

  setFocus = (on: boolean | ((current: boolean) => boolean)): void => {
    this.put({ focus: typeof on === 'function' ? on(this.state.focus) : on });
  };

  toast = (kind: ToastKind, message: string, action?: ToastAction): void => {
    const id = this.nextToast++;
    const t: Toast = action === undefined ? { id, kind, message } : { id, kind, message, action };
    this.put({ toasts: stackToast(this.state.toasts, t) });
  };

  dismissToast = (id: number): void => {
    const next = this.state.toasts.filter((t) => t.id !== id);
    if (next.length !== this.state.toasts.length) this.put({ toasts: next });
  };

  /** Takes the newest toast's action; answers whether there was one. */
  undoLatest = (): boolean => {
    const offer = latestUndo(this.state.toasts);
    if (offer === null) return false;
    takeUndo(offer, this.dismissToast, this.undoClock);
    return true;
  };
}
