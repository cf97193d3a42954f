// The Library's Notes tab: every note, filtered, sorted, edited and deleted where it is listed.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Note, NoteEntry } from '../../client';
import { Segmented } from '../../chrome/Segmented';
import { useCommandRegistry, useRegistryVersion } from '../../commands/registry';
import { notePackedId } from '../ids';
import { NoteEditor } from '../NoteEditor';
import { displayable, noteTarget, noteText, undisplayableLabel } from '../notes';
import { useNoteWrites, type NoteWrites } from '../note-writes';
import { reasonOf } from '../reason';
import type { StudySource } from '../source';
import { Unavailable } from '../Unavailable';
import { useLeaveGuard } from './LibrarySheet';
import { noteMatches, noteSections, queryOf, refText, type Sort } from './logic';
import { LibraryEmpty, LibraryList, LibraryRow, LibraryVerseText, useLatest, useReturnFocus, useRowBudget, withinBudget, type PassageReader } from './parts';

export interface NotesScreenProps {
  source: StudySource;
  /** Goes to a note's place: its packed id. */
  onNavigate: (packedId: number) => void;
}

const SORTS = [
  { value: 'reference', label: 'Reference' },
  { value: 'recent', label: 'Recent' },
] as const;
const EXPORT = 'annotate.exportMarkdown';

export function NotesScreen(props: NotesScreenProps) {
  if (props.source.allNotes === undefined) return <Unavailable what="Notes" />;
  return <Notes {...props} />;
}

function Notes({ source, onNavigate }: NotesScreenProps) {
  const guard = useLeaveGuard();
  const [entries, setEntries] = useState<NoteEntry[] | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<Sort>('reference');
  const epoch = useRef(0);
  const registry = useCommandRegistry();
  useRegistryVersion();

  const read = useCallback(async () => {
    const asked = ++epoch.current;
    try {
      const list = await source.allNotes!();
      if (asked !== epoch.current) return;
      setEntries(list.filter((e) => !e.note.deleted));
      setRefused(null);
    } catch (e) {
      if (asked === epoch.current) setRefused(reasonOf(e));
    }
  }, [source]);
  useEffect(() => {
    void read();
  }, [read]);
  const changed = useCallback(
    (stored?: Note) => {
      // The new words show at once, then the list is read again.
      if (stored !== undefined) setEntries((list) => list?.map((e) => (e.note.id === stored.id ? { ...e, note: stored } : e)) ?? list);
      void read();
    },
    [read],
  );
  const writes = useNoteWrites(source, changed);

  const stored = entries?.find((e) => e.note.id === writes.editing) ?? null;
  const dirty = writes.editing !== null && writes.draft !== (stored === null ? '' : (noteText(stored.note.body) ?? ''));
  useLayoutEffect(() => guard.setDirty(dirty), [guard, dirty]);
  useEffect(() => () => guard.setDirty(false), [guard]);

  const actions = useLatest({
    go: (e: NoteEntry) => guard.leave(() => onNavigate(notePackedId(e.note.anchor))),
    edit: (e: NoteEntry) => guard.leave(() => writes.begin(e.note)),
    remove: (e: NoteEntry) => void writes.remove(e.note),
  });
  const q = queryOf(filter);
  const budget = useRowBudget(entries?.length ?? 0, `${q}|${sort}`);
  const passage: PassageReader | null = source.passage === undefined ? null : source.passage;
  const exportCommand = registry.get(EXPORT);
  const canExport = exportCommand !== undefined && registry.isOffered(exportCommand);

  if (refused !== null && entries === null) {
    return (
      <LibraryEmpty tab="notes" state="refused" title="Your notes could not be read" alert>
        {`${refused} Nothing has been lost — this screen could not reach the store.`}
      </LibraryEmpty>
    );
  }
  if (entries === null) return <p className="qw-chrome-sheet-status">Loading your notes…</p>;
  if (entries.length === 0) {
    return (
      <LibraryEmpty tab="notes" state="empty" title="No notes yet">
        Notes you write on a verse appear here. Select a verse in the reader and choose <strong>Note</strong>.
      </LibraryEmpty>
    );
  }
  const sections = withinBudget(
    noteSections(
      entries.filter((e) => noteMatches(e, q)),
      sort,
    ),
    budget,
  );
  const none = sections.every((s) => s.rows.length === 0);
  const editorFor = (e: NoteEntry) => (
    <>
      <NoteEditor writes={writes} onSave={() => void writes.save(noteTarget(e.note.anchor))} rows={Math.min(14, Math.max(4, (noteText(e.note.body) ?? '').split('\n').length + 1))} escapeCancels />
      {writes.problem !== null && (
        <p className="qw-chrome-note-problem" role="alert">
          {writes.problem}
        </p>
      )}
    </>
  );
  const rows = (list: NoteEntry[]) => (
    <LibraryList>
      {list.map((e) => (
        <NoteRow
          key={e.note.id}
          entry={e}
          passage={passage}
          canEdit={writes.canEdit}
          canDelete={writes.canDelete}
          editor={writes.editing === e.note.id ? editorFor(e) : null}
          actions={actions}
        />
      ))}
    </LibraryList>
  );
  return (
    <div className="qw-chrome-notes-view">
      <div className="qw-chrome-bookmarks-controls">
        <input className="zvo-input" type="search" aria-label="Filter notes" placeholder="Filter notes…" value={filter} onChange={(e) => setFilter(e.target.value)} />
        <Segmented label="Sort" value={sort} options={SORTS} onChange={setSort} />
        {canExport && (
          <button type="button" className="zvo-btn zvo-btn-ghost" aria-label="Export notes, highlights and bookmarks as Markdown" title="Export as Markdown" onClick={() => void registry.run(EXPORT)}>
            Export…
          </button>
        )}
      </div>
      <div className="qw-chrome-library-status" role="status">
        {writes.outcome !== null && <p className="qw-chrome-sheet-status">{writes.outcome}</p>}
        {writes.problem !== null && writes.editing === null && (
          <p className="qw-chrome-note-problem" role="alert">
            {writes.problem}
          </p>
        )}
      </div>
      {refused !== null && (
        <p className="qw-chrome-note-problem" role="alert">
          {`Your notes could not be read — ${refused}`}
        </p>
      )}
      {none ? (
        <LibraryEmpty tab="notes" state="no-match" title={`No note matches “${filter.trim()}”.`}>
          Clear the filter to see all of your notes.
        </LibraryEmpty>
      ) : (
        sections.map((s, i) =>
          s.heading === null ? (
            <div key="flat">{rows(s.rows)}</div>
          ) : (
            <section key={`${i}:${s.heading}`} className="qw-chrome-notes-group" aria-label={s.heading}>
              <h3 className="zvo-settings-group-title qw-chrome-notes-group-title">{s.heading}</h3>
              {rows(s.rows)}
            </section>
          ),
        )
      )}
    </div>
  );
}

interface RowActions {
  go: (e: NoteEntry) => void;
  edit: (e: NoteEntry) => void;
  remove: (e: NoteEntry) => void;
}

interface RowProps {
  entry: NoteEntry;
  passage: PassageReader | null;
  canEdit: boolean;
  canDelete: boolean;
  /** The editor, on the one row being edited. */
  editor: ReactNode;
  actions: RowActions;
}

const NoteRow = memo(function NoteRow({ entry, passage, canEdit, canDelete, editor, actions }: RowProps) {
  const n = entry.note;
  const editing = editor !== null;
  const editRef = useReturnFocus(editing);
  const ref = refText(entry.reference);
  const on = entry.reference.trim() === '' ? '' : ` on ${entry.reference}`;
  const text = noteText(n.body);
  return (
    <LibraryRow
      kind="note"
      rowId={n.id}
      reference={ref}
      onGo={() => actions.go(entry)}
      flag={n.stale ? 'The text under this note has changed since it was written.' : null}
      editor={editing ? editor : undefined}
      actions={
        displayable(n.body) ? (
          <>
            {canEdit && (
              <button ref={editRef} type="button" className="zvo-btn zvo-btn-ghost qw-chrome-library-row-act" aria-label={`Edit note${on}`} onClick={() => actions.edit(entry)}>
                Edit
              </button>
            )}
            {canDelete && (
              <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-library-row-remove" aria-label={`Delete note${on}`} onClick={() => actions.remove(entry)}>
                Delete
              </button>
            )}
          </>
        ) : undefined
      }
    >
      {n.anchor.scope === 'verse' && passage !== null && <LibraryVerseText verseId={n.anchor.anchor.verseId} passage={passage} />}
      {displayable(n.body) ? <span className="qw-chrome-library-row-text qw-chrome-note-body">{text}</span> : <Unavailable inline what={undisplayableLabel(n.body)} />}
    </LibraryRow>
  );
});
