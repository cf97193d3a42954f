// The verse sheet's Note section: the notes on one verse, written, edited and deleted here.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Note, VerseId } from '../client';
import { NoteEditor } from './NoteEditor';
import { displayable, noteText, undisplayableLabel } from './notes';
import { useNoteWrites, type NoteWrites } from './note-writes';
import { reasonOf } from './reason';
import type { StudySource } from './source';
import { Unavailable } from './Unavailable';

export const NOTES_HOLD_MS = 900;

export interface VerseNotesProps {
  verseId: VerseId;
  source: StudySource;
  compose?: boolean;
  onChanged?: () => void;
  onDirty?: (dirty: boolean) => void;
}

/** Whether the editor holds words the engine does not. */
export function isDirty(writes: Pick<NoteWrites, 'editing' | 'draft'>, notes: readonly Note[]): boolean {
  if (writes.editing === null) return false;
  if (writes.editing === 'new') return writes.draft.trim() !== '';
  const stored = notes.find((n) => n.id === writes.editing);
  return writes.draft !== (stored === undefined ? '' : (noteText(stored.body) ?? ''));
}

export function VerseNotes(props: VerseNotesProps) {
  if (props.source.upsertNote === undefined || props.source.listNotes === undefined) return <Unavailable what="Notes" />;
  return <VerseNotesBody {...props} />;
}

function VerseNotesBody({ verseId, source, compose = false, onChanged, onDirty }: VerseNotesProps) {
  const [notes, setNotes] = useState<Note[] | null>(null);
  const [readProblem, setReadProblem] = useState<string | null>(null);
  const [reads, setReads] = useState(0);
  const changedRef = useRef(onChanged);
  changedRef.current = onChanged;
  const changed = useCallback(() => {
    setReads((n) => n + 1);
    changedRef.current?.();
  }, []);
  const writes = useNoteWrites(source, changed, compose);

  useEffect(() => {
    let live = true;
    source.listNotes!({ startVerseId: verseId, endVerseId: verseId }).then(
      (list) => {
        if (!live) return;
        setNotes(list.filter((n) => !n.deleted));
        setReadProblem(null);
      },
      (e: unknown) => {
        if (live) setReadProblem(`The notes on this verse could not be read. ${reasonOf(e)}`);
      },
    );
    return () => {
      live = false;
    };
  }, [source, verseId, reads]);

  const dirty = isDirty(writes, notes ?? []);
  const dirtyRef = useRef<boolean | null>(null);
  // Reported in the commit itself, so a key pressed right after typing already sees it.
  useLayoutEffect(() => {
    if (dirtyRef.current === dirty) return;
    dirtyRef.current = dirty;
    onDirty?.(dirty);
  }, [dirty, onDirty]);

  // Hold the editor's room a moment after it closes, so the buttons below stay under the finger.
  const section = useRef<HTMLDivElement>(null);
  const tallest = useRef(0);
  const open = writes.editing !== null;
  // Measured on every render while open: the editor grows as the reader types.
  useLayoutEffect(() => {
    const el = section.current;
    if (el === null || !open) return;
    el.style.removeProperty('--qw-chrome-notes-hold');
    tallest.current = Math.max(tallest.current, el.getBoundingClientRect().height);
  });
  // Only the closing sets the hold and its timer; a later render (the re-read after a save) keeps both.
  useLayoutEffect(() => {
    const el = section.current;
    if (el === null || open || tallest.current === 0) return;
    el.style.setProperty('--qw-chrome-notes-hold', `${Math.round(tallest.current)}px`);
    tallest.current = 0;
    const timer = setTimeout(() => el.style.removeProperty('--qw-chrome-notes-hold'), NOTES_HOLD_MS);
    return () => {
      clearTimeout(timer);
      el.style.removeProperty('--qw-chrome-notes-hold');
    };
  }, [open]);

  const save = () => void writes.save({ scope: 'verse', verseId });
  // The pressed Delete goes with its note: focus stays in the section, so keys still reach the sheet.
  const addButton = useRef<HTMLButtonElement>(null);
  const keepFocus = () => {
    requestAnimationFrame(() => {
      const at = document.activeElement;
      if (at === null || at === document.body || !at.isConnected) (addButton.current ?? section.current)?.focus({ preventScroll: true });
    });
  };
  const problem = writes.problem ?? readProblem;
  return (
    <div ref={section} className="qw-chrome-notes">
      {notes === null && readProblem === null && <p className="qw-chrome-sheet-status">Loading…</p>}
      {notes !== null && notes.length === 0 && writes.editing === null && <p className="qw-chrome-sheet-status">No note on this verse yet.</p>}
      {notes !== null && notes.length > 0 && (
        <ul className="qw-chrome-note-list">
          {notes.map((n) => (
            <li key={n.id} className="qw-chrome-note" data-note-id={n.id}>
              {writes.editing === n.id ? (
                <NoteEditor writes={writes} onSave={save} />
              ) : displayable(n.body) ? (
                <>
                  <p className="qw-chrome-note-body">{noteText(n.body)}</p>
                  {n.stale && <p className="qw-chrome-sheet-status">The text under this note has changed since it was written.</p>}
                  <div className="qw-chrome-note-row-actions">
                    {writes.canEdit && (
                      <button type="button" className="zvo-btn zvo-btn-ghost" onClick={() => writes.begin(n)}>
                        Edit
                      </button>
                    )}
                    {writes.canDelete && (
                      <button type="button" className="zvo-btn zvo-btn-ghost" onClick={() => void writes.remove(n).then(keepFocus)}>
                        Delete
                      </button>
                    )}
                  </div>
                </>
              ) : (
                <Unavailable what={undisplayableLabel(n.body)} />
              )}
            </li>
          ))}
        </ul>
      )}
      {writes.editing === 'new' && <NoteEditor writes={writes} onSave={save} />}
      {writes.editing === null && (
        <div className="qw-chrome-sheet-row">
          <button ref={addButton} type="button" className="zvo-btn" onClick={() => writes.begin('new')}>
            {notes !== null && notes.length > 0 ? 'Add another note' : 'Write a note'}
          </button>
          <p className="qw-chrome-sheet-status" role="status">
            {writes.outcome ?? ''}
          </p>
        </div>
      )}
      {problem !== null && (
        <p className="qw-chrome-note-problem" role="alert">
          {problem}
        </p>
      )}
      {writes.editing !== null && writes.outcome !== null && <p className="qw-chrome-sheet-status">{writes.outcome}</p>}
    </div>
  );
}
