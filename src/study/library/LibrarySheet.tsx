// The Library dialog: tabs, the leave guard over unsaved note writing, and focus in and out.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Icon } from '../../chrome/Icon';
import { UnsavedNote } from '../UnsavedNote';
import { openerNow } from '../../reader/focus-return';

export type LibraryTab = 'bookmarks' | 'highlights' | 'notes';
export const LIBRARY_TABS: readonly LibraryTab[] = ['bookmarks', 'highlights', 'notes'];
export const TAB_LABELS: Record<LibraryTab, string> = { bookmarks: 'Bookmarks', highlights: 'Highlights', notes: 'Notes' };

export interface LibraryLeaveGuard {
  setDirty: (dirty: boolean) => void;
  leave: (action: () => void) => void;
}

const OUTSIDE: LibraryLeaveGuard = { setDirty: () => undefined, leave: (action) => action() };
const GuardContext = createContext<LibraryLeaveGuard>(OUTSIDE);

/** Outside a Library, leave runs at once and setDirty does nothing. */
export function useLeaveGuard(): LibraryLeaveGuard {
  return useContext(GuardContext);
}

// The element that last had focus outside the Library, tracked for the whole page.
let lastOutside: Element | null = null;
let tracking = false;
function track() {
  if (tracking || typeof document === 'undefined') return;
  tracking = true;
  document.addEventListener(
    'focusin',
    (e) => {
      const el = e.target;
      if (el instanceof Element && el.closest('.qw-chrome-library') === null) lastOutside = el;
    },
    true,
  );
}
track();

export interface LibrarySheetProps {
  tab: LibraryTab;
  onSwitch?: (tab: LibraryTab) => void;
  onClose: () => void;
  children: ReactNode;
}

export function LibrarySheet({ tab, onSwitch, onClose, children }: LibrarySheetProps) {
  const name = onSwitch === undefined ? TAB_LABELS[tab] : 'Library';
  const dialog = useRef<HTMLDivElement>(null);
  const dirty = useRef(false);
  const [held, setHeld] = useState<(() => void) | null>(null);
  // Tracked only once this code has loaded: a first open that loaded it asks the page's own tracker.
  const before = useRef<Element | null>(lastOutside ?? openerNow());

  const guard = useMemo<LibraryLeaveGuard>(
    () => ({
      setDirty: (d) => {
        dirty.current = d;
        if (!d) setHeld(null);
      },
      leave: (action) => {
        if (dirty.current) setHeld(() => action);
        else action();
      },
    }),
    [],
  );
  const close = useCallback(() => guard.leave(onClose), [guard, onClose]);

  useLayoutEffect(() => {
    const el = dialog.current;
    if (el === null) return;
    (el.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]') ?? el).focus({ preventScroll: true });
    const back = before.current;
    return () => {
      if (back instanceof HTMLElement && back.isConnected) back.focus({ preventScroll: true });
    };
  }, []);

  // A row removed while it held the focus (Remove, Delete) would drop the focus on the page, where
  // Tab starts again from the window's top: it goes to the row now standing in its place instead.
  useEffect(() => {
    const el = dialog.current;
    if (el === null || typeof MutationObserver === 'undefined') return;
    const ROW = '.qw-chrome-library-row';
    let focused: Element | null = null;
    let index = -1;
    const onFocusIn = (e: FocusEvent) => {
      focused = e.target instanceof Element ? e.target : null;
      const row = focused?.closest(ROW) ?? null;
      index = row === null ? -1 : [...el.querySelectorAll(ROW)].indexOf(row);
    };
    const observer = new MutationObserver(() => {
      if (focused === null || focused.isConnected) return;
      const active = document.activeElement;
      if (active !== null && active !== document.body) return;
      const rows = el.querySelectorAll<HTMLElement>(ROW);
      const row = index < 0 || rows.length === 0 ? null : rows[Math.min(index, rows.length - 1)]!;
      const next = row?.querySelector<HTMLElement>('button, [tabindex="0"]') ?? el.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]') ?? el;
      next.focus({ preventScroll: false });
    });
    el.addEventListener('focusin', onFocusIn);
    observer.observe(el, { childList: true, subtree: true });
    return () => {
      el.removeEventListener('focusin', onFocusIn);
      observer.disconnect();
    };
  }, []);

  // A switch made from the strip takes focus along to the tab now shown.
  const strip = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = strip.current;
    if (el === null || !el.contains(document.activeElement)) return;
    el.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]')?.focus({ preventScroll: true });
  }, [tab]);

  // Escape that no field consumed: the Notes tab may hold writing, the others close at once.
  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      if (tab === 'notes') close();
      else onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [tab, close, onClose]);

  const switchTo = (next: LibraryTab) => {
    if (next === tab || onSwitch === undefined) return;
    guard.leave(() => onSwitch(next));
  };
  const onTabKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
    e.preventDefault();
    const i = LIBRARY_TABS.indexOf(tab);
    const n = LIBRARY_TABS.length;
    switchTo(LIBRARY_TABS[(i + (e.key === 'ArrowRight' ? 1 : n - 1)) % n]!);
  };

  return (
    <div
      className="zvo-scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) close();
      }}
    >
      <div ref={dialog} role="dialog" aria-modal="true" aria-label={name} tabIndex={-1} className="zvo-modal zvo-modal-sheet qw-chrome-library">
        <header className="zvo-modal-head">
          <h2 className="zvo-modal-title">{name}</h2>
          <button type="button" className="zvo-iconbtn zvo-modal-close" aria-label={`Close ${name}`} title="Close" onClick={close}>
            <Icon name="close" />
          </button>
        </header>
        {onSwitch !== undefined && (
          <div ref={strip} role="tablist" aria-label="Library" className="qw-chrome-library-tabs" onKeyDown={onTabKey}>
            {LIBRARY_TABS.map((t) => (
              <button key={t} type="button" role="tab" className="zvo-tab" aria-selected={t === tab} tabIndex={t === tab ? 0 : -1} onClick={() => switchTo(t)}>
                {TAB_LABELS[t]}
              </button>
            ))}
          </div>
        )}
        {held !== null && (
          <UnsavedNote
            within={dialog.current}
            onKeep={() => setHeld(null)}
            onDiscard={() => {
              const action = held;
              dirty.current = false;
              setHeld(null);
              action();
            }}
          />
        )}
        <GuardContext.Provider value={guard}>
          <div className="qw-chrome-bookmarks">{children}</div>
        </GuardContext.Provider>
      </div>
    </div>
  );
}
