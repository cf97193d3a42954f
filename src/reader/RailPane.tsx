import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useDialogFocus } from './focus-return';

export const NARROW_QUERY = '(max-width: 559.98px)';


function useNarrow(): boolean {
  const query = () => (typeof window.matchMedia === 'function' ? window.matchMedia(NARROW_QUERY) : null);
  const [narrow, setNarrow] = useState(() => query()?.matches ?? false);
  useEffect(() => {
    const mq = query();
    if (!mq) return;
    const on = () => setNarrow(mq.matches);
    mq.addEventListener('change', on);
    on();
    return () => mq.removeEventListener('change', on);
  }, []);
  return narrow;
}

export interface RailItem {
  id: string;
  name: string;
}

interface Props<T extends RailItem> {
  label: string;
  items: readonly T[];
  current: T | null;
  onCurrent: (item: T | null) => void;
  renderPane: (item: T) => ReactNode;
  onClose: () => void;
  selectable?: boolean;
}

/** The shared shell of the settings and help dialogs: a category rail beside a pane, a drill-in when narrow. */
export function RailPane<T extends RailItem>({ label, items, current, onCurrent, renderPane, onClose, selectable = true }: Props<T>) {
  const narrow = useNarrow();
  const active = current ?? (narrow ? null : (items[0] ?? null));
  const drilled = narrow && active !== null;
  const dialog = useRef<HTMLDivElement>(null);
  const pane = useRef<HTMLDivElement>(null);
  const back = useRef<HTMLButtonElement>(null);
  const lastShown = useRef<string | null>(null);

  useDialogFocus(dialog, (el) => el.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]'));

  useEffect(() => {
    if (document.activeElement !== dialog.current) return;
    dialog.current?.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]')?.focus({ preventScroll: true });
  }, [items.length]);

  // A newly active item starts at its top.
  useLayoutEffect(() => {
    if (!active) return;
    lastShown.current = active.id;
    pane.current?.scrollTo?.(0, 0);
    if (pane.current) pane.current.scrollTop = 0;
    const boxEl = pane.current?.parentElement;
    if (boxEl) boxEl.scrollTop = 0;
    const heading = pane.current?.querySelector('h1, h2, h3, h4');
    if (heading && heading.textContent === active.name) heading.setAttribute('data-repeats-title', 'true');
  }, [active?.id]);

  const first = useRef(true);
  useLayoutEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    if (!narrow) return;
    if (drilled) back.current?.focus({ preventScroll: true });
    else dialog.current?.querySelector<HTMLElement>(`[role="tab"][data-item="${lastShown.current}"]`)?.focus({ preventScroll: true });
  }, [drilled]);

  const select = (i: number) => {
    const item = items[(i + items.length) % items.length];
    if (!item) return;
    onCurrent(item);
    requestAnimationFrame(() => dialog.current?.querySelector<HTMLElement>(`[role="tab"][data-item="${item.id}"]`)?.focus());
  };

  return (
    <div className="zvo-scrim" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={dialog}
        className="zvo-modal zvo-modal-sheet qw-chrome-rail"
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && !e.defaultPrevented) {
            e.preventDefault();
            onClose();
          }
        }}
      >
        <div className="zvo-modal-head">
          <h2 className="zvo-modal-title">{drilled ? active.name : label}</h2>
          <button type="button" className="zvo-iconbtn zvo-modal-close" aria-label={`Close ${label}`} title="Close" onClick={onClose}>
            ×
          </button>
        </div>
        <div className="zvo-settings" data-view={drilled ? 'detail' : 'list'} data-selectable={selectable ? undefined : 'false'}>
          <div
            className="zvo-settings-nav"
            role="tablist"
            aria-orientation="vertical"
            aria-label={`${label} categories`}
            onKeyDown={(e) => {
              if (narrow) return;
              const at = items.findIndex((x) => x.id === active?.id);
              const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 }[e.key];
              if (to === undefined) return;
              e.preventDefault();
              select(to);
            }}
          >
            {items.map((item) => {
              const on = item.id === active?.id;
              return (
                <button
                  type="button"
                  role="tab"
                  key={item.id}
                  data-item={item.id}
                  className="zvo-settings-nav-item"
                  aria-selected={on}
                  aria-current={on ? 'true' : undefined}
                  tabIndex={on || narrow ? 0 : -1}
                  onClick={() => onCurrent(item)}
                >
                  {item.name}
                </button>
              );
            })}
          </div>
          {/* A tab stop of its own, so a pane of text with no control in it can still be scrolled by keys. */}
          <div className="zvo-settings-pane" role="tabpanel" aria-label={active?.name ?? label} ref={pane} tabIndex={0}>
            {drilled ? (
              <button type="button" ref={back} className="zvo-settings-back zvo-btn zvo-btn-ghost" onClick={() => onCurrent(null)}>
                ← <span className="qw-chrome-rail-back-label">{label}</span>
              </button>
            ) : null}
            {active ? renderPane(active) : null}
          </div>
        </div>
      </div>
    </div>
  );
}
