// The Highlights tab: every mark grouped by colour or book, recoloured and removed in place.
import { memo, useCallback, useEffect, useRef, useState } from 'react';
import type { HighlightEntry, OstraneApi, VerseId } from '../../client';
import { Segmented } from '../../chrome/Segmented';
import { restoreHighlightArgs, useOfferUndo } from '../../shared/app-state';
import { HighlightPalette } from '../HighlightPalette';
import { colourName } from '../palette';
import { messageOf } from '../reason';
import { groupHighlights, highlightMatches, queryOf, refText, type GroupBy } from './logic';
import { LibraryEmpty, LibraryList, LibraryRow, useLatest, useRowBudget, withinBudget } from './parts';

export interface HighlightsScreenProps {
  client: Partial<OstraneApi>;
  onGoTo: (verseId: VerseId) => void;
}

const GROUP_BY = [
  { value: 'color', label: 'Color' },
  { value: 'book', label: 'Book' },
] as const;

export function HighlightsScreen({ client, onGoTo }: HighlightsScreenProps) {
  if (typeof client.listAllHighlights !== 'function') return <p className="qw-chrome-study-unavailable">Highlights are not available in this build.</p>;
  return <Highlights client={client} onGoTo={onGoTo} />;
}

function Highlights({ client, onGoTo }: HighlightsScreenProps) {
  const offerUndo = useOfferUndo();
  const [entries, setEntries] = useState<HighlightEntry[] | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [filter, setFilter] = useState('');
  const [by, setBy] = useState<GroupBy>('color');
  const [placements, setPlacements] = useState<ReadonlyMap<string, string>>(new Map());
  const [open, setOpen] = useState<string | null>(null);
  const [focusAfter, setFocusAfter] = useState<{ id: string; key: string } | null>(null);
  const epoch = useRef(0);
  const canSet = typeof client.setHighlight === 'function';

  const read = useCallback(async () => {
    const asked = ++epoch.current;
    try {
      const list = await client.listAllHighlights!();
      if (asked !== epoch.current) return;
      setEntries(list.filter((e) => !e.highlight.deleted));
      setFailed(null);
    } catch (e) {
      if (asked === epoch.current) setFailed(`Your highlights could not be read — ${messageOf(e)}`);
    }
  }, [client]);
  useEffect(() => {
    void read();
  }, [read]);

  const recolour = async (e: HighlightEntry, key: string) => {
    const h = e.highlight;
    if (key === h.color) return;
    setProblem(null);
    try {
      await client.setHighlight!({ ...restoreHighlightArgs(h), color: key });
    } catch (err) {
      setProblem(`The color could not be changed — ${messageOf(err)}`);
      return;
    }
    setPlacements((m) => (m.has(h.id) ? m : new Map(m).set(h.id, h.color)));
    setFocusAfter({ id: h.id, key });
    await read();
  };
  const remove = async (e: HighlightEntry) => {
    const v = e.highlight.anchor.verseId;
    setProblem(null);
    let count: number;
    try {
      count = await client.clearHighlight!({ startVerseId: v, endVerseId: v });
    } catch (err) {
      setProblem(`The highlight could not be removed — ${messageOf(err)}`);
      return;
    } finally {
      void read();
    }
    if (count > 0 && canSet && offerUndo !== null) {
      offerUndo({
        done: `Highlight on ${refText(e.reference)} removed.`,
        undo: () => client.setHighlight!(restoreHighlightArgs(e.highlight)),
        after: () => void read(),
        restored: 'Highlight restored.',
        failed: 'The highlight could not be put back.',
      });
    }
  };

  const actions = useLatest({
    toggle: (id: string) => setOpen((o) => (o === id ? null : id)),
    closePalette: () => setOpen(null),
    pick: (e: HighlightEntry, key: string) => void recolour(e, key),
    remove: (e: HighlightEntry) => void remove(e),
    go: (e: HighlightEntry) => onGoTo(e.highlight.anchor.verseId),
    focused: () => setFocusAfter(null),
  });
  const q = queryOf(filter);
  const budget = useRowBudget(entries?.length ?? 0, `${q}|${by}`);
  const knownEmpty = entries !== null && failed === null && entries.length === 0;
  const shown = (entries ?? []).filter((e) => highlightMatches(e, q));
  const groups = withinBudget(groupHighlights(shown, by, by === 'color' ? placements : NO_PLACEMENTS), budget);
  return (
    <div className="qw-chrome-library-highlights">
      {failed !== null && (
        <p role="alert" className="qw-chrome-study-refused" data-highlights-state="failed">
          {failed}
        </p>
      )}
      {problem !== null && (
        <p role="alert" className="qw-chrome-study-refused" data-highlights-state="problem">
          {problem}
        </p>
      )}
      {!knownEmpty && (
        <div className="qw-chrome-bookmarks-controls">
          <input className="zvo-input" type="search" aria-label="Filter highlights" placeholder="Filter highlights…" value={filter} onChange={(e) => setFilter(e.target.value)} />
          <Segmented
            label="Group by"
            value={by}
            options={GROUP_BY}
            onChange={(v) => {
              // Pressing either segment, the current one too, puts recoloured rows where they now belong.
              setPlacements(new Map());
              setBy(v);
            }}
          />
        </div>
      )}
      {entries === null && failed === null && <p className="qw-chrome-sheet-status">Loading…</p>}
      {knownEmpty && (
        <LibraryEmpty tab="highlights" state="empty" title="No highlights yet">
          Select some words in the reader and choose a color to mark them.
        </LibraryEmpty>
      )}
      {entries !== null && !knownEmpty && shown.length === 0 && q !== '' && (
        <LibraryEmpty tab="highlights" state="no-match" title={`No highlight matches “${filter.trim()}”.`}>
          Clear the filter to see all of your highlights.
        </LibraryEmpty>
      )}
      {groups.map((g) => (
        <section key={`${by}:${g.key}`} aria-label={g.title}>
          <h3 className="zvo-settings-group-title qw-chrome-highlights-group-title">{g.title}</h3>
          <LibraryList>
            {g.rows.map((e) => (
              <HighlightRow key={e.highlight.id} entry={e} canSet={canSet} open={open === e.highlight.id} actions={actions} focusKey={focusAfter?.id === e.highlight.id ? focusAfter.key : null} />
            ))}
          </LibraryList>
        </section>
      ))}
    </div>
  );
}

const NO_PLACEMENTS: ReadonlyMap<string, string> = new Map();

interface RowActions {
  toggle: (id: string) => void;
  closePalette: () => void;
  pick: (e: HighlightEntry, key: string) => void;
  remove: (e: HighlightEntry) => void;
  go: (e: HighlightEntry) => void;
  focused: () => void;
}

interface RowProps {
  entry: HighlightEntry;
  canSet: boolean;
  open: boolean;
  actions: RowActions;
  focusKey: string | null;
}

const HighlightRow = memo(function HighlightRow(p: RowProps) {
  const h = p.entry.highlight;
  const ref = refText(p.entry.reference);
  const go = useRef<HTMLButtonElement>(null);
  const swatches = useRef(new Map<string, HTMLButtonElement>());
  const a = p.actions;
  const { focusKey } = p;
  useEffect(() => {
    if (focusKey === null || h.color !== focusKey) return;
    swatches.current.get(focusKey)?.focus();
    a.focused();
  }, [focusKey, h.color, a]);
  return (
    <LibraryRow
      kind="highlight"
      rowId={h.id}
      reference={ref}
      onGo={() => a.go(p.entry)}
      goRef={go}
      flag={h.stale ? 'The text under this mark has changed since it was made.' : null}
      actions={
        <>
          {p.canSet && !h.stale && (
            <button
              type="button"
              className="zvo-btn zvo-btn-ghost qw-chrome-library-row-color"
              data-color-key={h.color}
              aria-label={`Color of the highlight on ${ref}: ${colourName(h.color)}`}
              aria-expanded={p.open}
              onClick={() => a.toggle(h.id)}
            >
              <span className="qw-chrome-library-row-dot" aria-hidden="true" />
              Color
            </button>
          )}
          {p.open && p.canSet && !h.stale && (
            <div
              className="qw-chrome-library-row-palette"
              onKeyDown={(e) => {
                if (e.key !== 'Escape') return;
                e.preventDefault();
                e.stopPropagation();
                a.closePalette();
                go.current?.focus();
              }}
            >
              <HighlightPalette
                current={h.color}
                onPick={(key) => a.pick(p.entry, key)}
                offerClear={false}
                label={`Highlight color for ${ref}`}
                swatchRef={(key, el) => {
                  if (el === null) swatches.current.delete(key);
                  else swatches.current.set(key, el);
                }}
              />
            </div>
          )}
          <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-library-row-remove" aria-label={`Remove highlight on ${ref}`} onClick={() => a.remove(p.entry)}>
            Remove
          </button>
        </>
      }
    >
      <span className="qw-chrome-library-row-text qw-chrome-highlight-words" data-color-key={h.color}>
        {h.anchor.quote}
      </span>
    </LibraryRow>
  );
});
