// The searchable list of every offered command, with the one row that goes to a typed reference.
import { useEffect, useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { LIST_KEYS, PaletteField, PaletteFrame, type PaletteDialogProps } from './CommandPalette';
import { useCoarsePointer } from '../shared/layout';
import { printChord, isMac } from './bindings';
import { filterCommands, byGroup, getPaletteCommands } from './palette-rows';
import { GROUP_ORDER, useCommandRegistry, useRegistryVersion, type Command } from './registry';
import { effectiveShortcut } from './shortcuts';

/** The list: the offered rows for the query, moved through and run from the field. */
export function PaletteDialog({ onClose, onSearch, overrides, query, onQuery, early }: PaletteDialogProps) {
  const [active, setActive] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const touch = useCoarsePointer();
  const registry = useCommandRegistry();
  const version = useRegistryVersion();
  const listId = useId();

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

  // One list key from the row `at`: the row it makes current, or null once Enter has run a row or searched.
  const answer = (key: string, at: number): number | null => {
    if (key === 'Enter') {
      const row = rows[at];
      if (row !== undefined) run(row);
      else if (trimmed !== '') search(trimmed);
      return null;
    }
    if (rows.length === 0) return at;
    if (key === 'ArrowDown') return (at + 1) % rows.length;
    if (key === 'ArrowUp') return (at - 1 + rows.length) % rows.length;
    if (key === 'Home') return 0;
    if (key === 'End') return rows.length - 1;
    return at;
  };

  const onInputKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (!LIST_KEYS.has(e.key)) return;
    if (rows.length === 0 && (e.key !== 'Enter' || trimmed === '')) return;
    e.preventDefault();
    if (rows.length === 0) e.stopPropagation();
    const next = answer(e.key, current);
    if (next !== null) setActive(next);
  };

  // The keys pressed in the stand-in are answered in order as the list first shows.
  useLayoutEffect(() => {
    const keys = early.keys.splice(0);
    let at = current;
    for (const key of keys) {
      const next = answer(key, at);
      if (next === null) return;
      at = next;
    }
    if (keys.length > 0) setActive(at);
    // Once, with the rows of the first render.
  }, []);

  let index = -1;
  const groups = GROUP_ORDER.map((g) => ({ group: g, items: rows.filter((r) => r.group === g) })).filter((g) => g.items.length > 0);

  const field = (
    <PaletteField
      input={input}
      query={query}
      onQuery={(q) => {
        onQuery(q);
        setActive(0);
      }}
      onKeyDown={onInputKey}
      more={{ 'aria-controls': listId, 'aria-activedescendant': current >= 0 ? `zvo-palette-opt-${current}` : undefined }}
    />
  );

  return (
    <PaletteFrame dialog={dialog} onClose={onClose} field={field}>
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
    </PaletteFrame>
  );
}
