// The searchable list of every offered command, with the one row that goes to a typed reference.
import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useCoarsePointer } from '../shared/layout';
import { printChord, isMac } from './bindings';
import { filterCommands, byGroup, getPaletteCommands } from './palette-rows';
import { GROUP_ORDER, useCommandRegistry, useRegistryVersion, type Command } from './registry';
import { effectiveShortcut } from './shortcuts';

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
  onSearch?: (query: string) => void;
  overrides: Readonly<Record<string, unknown>>;
}

const TABBABLE = 'button:not([disabled]), a[href], input:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function CommandPalette({ open, onClose, onSearch, overrides }: CommandPaletteProps) {
  if (!open) return null;
  return <PaletteDialog onClose={onClose} onSearch={onSearch} overrides={overrides} />;
}

function PaletteDialog({ onClose, onSearch, overrides }: Omit<CommandPaletteProps, 'open'>) {
  const [query, setQuery] = useState('');
  const [active, setActive] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const opener = useRef<Element | null>(null);
  const touch = useCoarsePointer();
  const registry = useCommandRegistry();
  const version = useRegistryVersion();
  const listId = useId();

  useLayoutEffect(() => {
    opener.current = document.activeElement;
    input.current?.focus();
    return () => {
      const back = opener.current;
      if (back instanceof HTMLElement && back.isConnected) back.focus({ preventScroll: true });
    };
  }, []);

  const rows = useMemo(() => {
    const offered = getPaletteCommands(registry, isMac(), query, touch);
    if (query.trim() === '') return offered;
    return byGroup(filterCommands(offered, query, (c) => registry.label(c)));
    // The registry version re-reads the rows when the context or a dynamic row changes.
  }, [registry, query, touch, version]);

  const current = rows.length === 0 ? -1 : Math.min(active, rows.length - 1);

  useEffect(() => {
    if (current < 0) return;
    const el = list.current?.querySelector(`#zvo-palette-opt-${current}`);
    if (el instanceof HTMLElement && typeof el.scrollIntoView === 'function') el.scrollIntoView({ block: 'nearest' });
  }, [current]);

  const trimmed = query.trim();
  const search = (q: string) => {
    onClose();
    if (onSearch !== undefined) onSearch(q);
    else registry.run('search.open');
  };
  const run = (c: Command) => {
    onClose();
    // The registry logs a failing row once, thrown or rejected.
    void registry.runRow(c);
  };

  const onInputKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (rows.length === 0) {
      if (e.key === 'Enter' && trimmed !== '') {
        e.preventDefault();
        e.stopPropagation();
        search(trimmed);
      }
      return;
    }
    let next: number | null = null;
    if (e.key === 'ArrowDown') next = (current + 1) % rows.length;
    else if (e.key === 'ArrowUp') next = (current - 1 + rows.length) % rows.length;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = rows.length - 1;
    else if (e.key === 'Enter') {
      e.preventDefault();
      const row = rows[current];
      if (row !== undefined) run(row);
      return;
    }
    if (next !== null) {
      e.preventDefault();
      setActive(next);
    }
  };

  const onDialogKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape' && !e.defaultPrevented) {
      e.preventDefault();
      onClose();
      return;
    }
    if (e.key === 'Tab' && dialog.current !== null) {
      const stops = Array.from(dialog.current.querySelectorAll<HTMLElement>(TABBABLE)).filter((el) => el.tabIndex >= 0);
      const first = stops[0];
      const last = stops[stops.length - 1];
      if (first === undefined || last === undefined) return;
      if (e.shiftKey && document.activeElement === first) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && document.activeElement === last) {
        e.preventDefault();
        first.focus();
      }
    }
  };

  let index = -1;
  const groups = GROUP_ORDER.map((g) => ({ group: g, items: rows.filter((r) => r.group === g) })).filter((g) => g.items.length > 0);

  return (
    <div
      className="zvo-palette-scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div ref={dialog} className="zvo-palette qw-chrome-palette" role="dialog" aria-modal="true" aria-label="Command palette" onKeyDown={onDialogKey}>
        <div className="zvo-palette-search">
          <input
            ref={input}
            className="zvo-palette-input"
            role="combobox"
            aria-label="Search commands"
            aria-expanded="true"
            aria-controls={listId}
            aria-activedescendant={current >= 0 ? `zvo-palette-opt-${current}` : undefined}
            placeholder="Type a command or search…"
            autoCorrect="off"
            autoCapitalize="off"
            autoComplete="off"
            spellCheck={false}
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setActive(0);
            }}
            onKeyDown={onInputKey}
          />
          <button type="button" className="zvo-iconbtn zvo-palette-close" aria-label="Close the command palette" title="Close" onClick={onClose}>
            ×
          </button>
        </div>
        <div ref={list} id={listId} className="zvo-palette-list" role="listbox" aria-label="Commands" tabIndex={-1}>
          {groups.map(({ group, items }) => (
            <div key={group} role="presentation">
              <div className="zvo-palette-group" role="presentation">
                {group}
              </div>
              {items.map((c) => {
                index++;
                const i = index;
                const binding = effectiveShortcut(c, overrides);
                return (
                  <button
                    type="button"
                    key={c.id}
                    id={`zvo-palette-opt-${i}`}
                    className="zvo-palette-item"
                    role="option"
                    aria-selected={i === current}
                    data-command-id={c.id}
                    tabIndex={-1}
                    onMouseMove={() => {
                      if (i !== current) setActive(i);
                    }}
                    onClick={() => run(c)}
                  >
                    <span className="qw-chrome-palette-label">{registry.label(c)}</span>
                    {binding !== null && !touch && <span className="zvo-menu-shortcut">{printChord(binding)}</span>}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
        <p className="qw-chrome-palette-empty" role="status">
          {rows.length === 0 && trimmed !== '' ? `No command matches “${trimmed}”.` : ''}
        </p>
        {trimmed !== '' && (
          <a
            className="zvo-link qw-chrome-palette-search"
            href="#search"
            onClick={(e) => {
              e.preventDefault();
              search(trimmed);
            }}
          >
            {rows.length === 0 ? 'Search the Bible instead' : `Search the Bible for “${trimmed}”`}
          </a>
        )}
      </div>
    </div>
  );
}
