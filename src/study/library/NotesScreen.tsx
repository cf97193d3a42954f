// The Library's Notes tab: every note, filtered, sorted, edited and deleted where it is listed.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Note, NoteEntry } from '../../client';
import { Segmented } from '../../chrome/Segmented';
import { getCommand, isOffered, runCommand, useRegistryVersion } from '../../commands/registry';
import { notePackedId } from '../ids';
import { NoteEditor } from '../NoteEditor';
import { displayable, noteTarget, noteText, undisplayableLabel } from '../notes';
import { useNoteWrites, type NoteWrites } from '../note-writes';
import { reasonOf } from '../reason';
import type { StudySource } from '../source';
import { Unavailable } from '../Unavailable';
import { useLeaveGuard } from './LibrarySheet';
import { noteMatches, noteSections, queryOf, refText, type Sort } from './logic';
import { LibraryEmpty, LibraryList, LibraryRow, LibraryVerseText, useReturnFocus, type PassageReader } from './parts';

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

  const passage: PassageReader | null = source.passage === undefined ? null : source.passage;
  const exportCommand = getCommand(EXPORT);
  const canExport = exportCommand !== undefined && isOffered(exportCommand);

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
  const q = queryOf(filter);
  const sections = noteSections(
    entries.filter((e) => noteMatches(e, q)),
    sort,
  );
  const none = sections.every((s) => s.rows.length === 0);
  const rows = (list: NoteEntry[]) => (
    <LibraryList>
      {list.map((e) => (
        <NoteRow key={e.note.id} entry={e} writes={writes} passage={passage} onGo={() => guard.leave(() => onNavigate(notePackedId(e.note.anchor)))} onEdit={() => guard.leave(() => writes.begin(e.note))} />
      ))}
    </LibraryList>
  );
  return (
    <div className="qw-chrome-notes-view">
      <div className="qw-chrome-bookmarks-controls">
        <input className="zvo-input" type="search" aria-label="Filter notes" placeholder="Filter notes…" value={filter} onChange={(e) => setFilter(e.target.value)} />
        <Segmented label="Sort" value={sort} options={SORTS} onChange={setSort} />
        {canExport && (
          <button type="button" className="zvo-btn zvo-btn-ghost" aria-label="Export notes, highlights and bookmarks as Markdown" title="Export as Markdown" onClick={() => void runCommand(EXPORT)}>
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

function NoteRow({ entry, writes, passage, onGo, onEdit }: { entry: NoteEntry; writes: NoteWrites; passage: PassageReader | null; onGo: () => void; onEdit: () => void }) {
  const n = entry.note;
  const editing = writes.editing === n.id;
  const editRef = useReturnFocus(editing);
  const ref = refText(entry.reference);
  const on = entry.reference.trim() === '' ? '' : ` on ${entry.reference}`;
  const text = noteText(n.body);
  const lines = (text ?? '').split('\n').length;
  return (
    <LibraryRow
      kind="note"
      rowId={n.id}
      reference={ref}
      onGo={onGo}
      flag={n.stale ? 'The text under this note has changed since it was written.' : null}
      editor={
        editing ? (
          <>
            <NoteEditor writes={writes} onSave={() => void writes.save(noteTarget(n.anchor))} rows={Math.min(14, Math.max(4, lines + 1))} escapeCancels />
            {writes.problem !== null && (
              <p className="qw-chrome-note-problem" role="alert">
                {writes.problem}
              </p>
            )}
          </>
        ) : undefined
      }
      actions={
        displayable(n.body) ? (
          <>
            {writes.canEdit && (
              <button ref={editRef} type="button" className="zvo-btn zvo-btn-ghost qw-chrome-library-row-act" aria-label={`Edit note${on}`} onClick={onEdit}>
                Edit
              </button>
            )}
            {writes.canDelete && (
              <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-library-row-remove" aria-label={`Delete note${on}`} onClick={() => void writes.remove(n)}>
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
}
