// The rail-and-pane dialog of Settings and Help, kept here until the reader's shared shell lands;
// its props are the shared shell's, so switching is an import.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { useMediaQuery } from '../frame/layout';
import { Icon } from './Icon';

export const NARROW_QUERY = '(max-width: 559.98px)';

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

export function RailPane<T extends RailItem>({ label, items, current, onCurrent, renderPane, onClose, selectable = true }: Props<T>) {
  const narrow = useMediaQuery(NARROW_QUERY);
  const active = current ?? (narrow ? null : (items[0] ?? null));
  const drilled = narrow && active !== null;
  const dialog = useRef<HTMLDivElement>(null);
  const pane = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (dialog.current?.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]') ?? dialog.current)?.focus();
    return () => before?.focus();
  }, []);
  useEffect(() => {
    // Items that arrive after opening take the focus the dialog was holding for them.
    if (document.activeElement === dialog.current) dialog.current?.querySelector<HTMLElement>('[role="tab"][aria-selected="true"]')?.focus();
  }, [items.length]);
  useEffect(() => {
    if (pane.current !== null) pane.current.scrollTop = 0;
  }, [active?.id]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape' && !e.defaultPrevented) {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };
  const onTabKey = (e: KeyboardEvent, index: number) => {
    if (narrow || items.length === 0) return;
    const to =
      e.key === 'ArrowDown' ? (index + 1) % items.length
      : e.key === 'ArrowUp' ? (index - 1 + items.length) % items.length
      : e.key === 'Home' ? 0
      : e.key === 'End' ? items.length - 1
      : null;
    if (to === null) return;
    e.preventDefault();
    const item = items[to];
    if (item === undefined) return;
    onCurrent(item);
    requestAnimationFrame(() => dialog.current?.querySelector<HTMLElement>(`[data-rail-item="${CSS.escape(item.id)}"]`)?.focus());
  };

  return (
    <div className="zvo-scrim" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div ref={dialog} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1} className="zvo-modal zvo-modal-sheet qw-chrome-rail" onKeyDown={onKeyDown}>
        <div className="zvo-modal-head">
          <h2 className="zvo-modal-title">{drilled ? active.name : label}</h2>
          <button type="button" className="zvo-iconbtn zvo-modal-close" aria-label={`Close ${label}`} title="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </div>
        <div className="zvo-settings" data-view={drilled ? 'detail' : 'list'} data-selectable={selectable ? undefined : 'false'}>
          <div className="zvo-settings-nav" role="tablist" aria-orientation="vertical" aria-label={`${label} categories`}>
            {items.map((item, i) => {
              const on = active?.id === item.id;
              return (
                <button
                  key={item.id}
                  type="button"
                  role="tab"
                  data-rail-item={item.id}
                  className="zvo-settings-nav-item"
                  aria-selected={on}
                  aria-current={on ? 'true' : undefined}
                  tabIndex={on || narrow ? 0 : -1}
                  onClick={() => onCurrent(item)}
                  onKeyDown={(e) => onTabKey(e, i)}
                >
                  {item.name}
                </button>
              );
            })}
          </div>
          <div ref={pane} className="zvo-settings-pane" role="tabpanel" aria-label={active?.name ?? label}>
            {drilled && (
              <button type="button" className="zvo-settings-back zvo-btn zvo-btn-ghost" onClick={() => onCurrent(null)}>
                <span className="qw-chrome-rail-back-label">← {label}</span>
              </button>
            )}
            {active !== null && renderPane(active)}
          </div>
        </div>
      </div>
    </div>
  );
}
