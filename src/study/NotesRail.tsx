// The notes column beside the text: the book's, the chapter's and its verses' notes. Its re-reads
// never close an open editor or touch its draft; the editor keeps the place it saves to.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { Note, NoteTarget, OstraneApi, VerseId } from '../client';
import { restoreNoteArgs, useOfferUndo } from '../shared/app-state';
import { bookIdOf, bookOf, chapterIdOf, chapterOf, notePackedId } from './ids';
import { displayable, noteTarget, noteText, undisplayableLabel } from './notes';
import { messageOf } from './reason';
import type { StudySource } from './source';
import { Unavailable } from './Unavailable';

export interface NotesRailProps {
  source: StudySource;
  verseId: VerseId | null;
  onNavigate: (verseId: VerseId) => void;
  onOpenAll?: () => void;
  /** The engine's names for the place a detached editor saves to. */
  client?: Partial<OstraneApi>;
}

/** Shown notes: live ones in reading order, equal places keeping the engine's order. */
export function railOrder(notes: readonly Note[]): Note[] {
  return notes
    .map((n, i) => [n, i] as const)
    .filter(([n]) => !n.deleted)
    .sort(([a, i], [b, j]) => notePackedId(a.anchor) - notePackedId(b.anchor) || i - j)
    .map(([n]) => n);
}

type Editing = { id: string | null; target: NoteTarget; draft: string; caret: [number, number] | null; note: Note | null };

function targetKey(t: NoteTarget): string {
  return t.scope === 'verse' ? `v${t.verseId}` : t.scope === 'chapter' ? `c${t.book}:${t.chapter}` : `b${t.book}`;
}

export function NotesRail(props: NotesRailProps) {
  if (props.source.listNotes === undefined) {
    return (
      <div className="qw-rail">
        <Unavailable what="Notes" />
      </div>
    );
  }
  if (props.verseId === null) {
    return (
      <div className="qw-rail">
        <p className="qw-rail-empty">Notes appear here for whatever you are reading.</p>
      </div>
    );
  }
  return <RailBody {...props} verseId={props.verseId} />;
}

function RailBody({ source, verseId, onNavigate, onOpenAll, client }: NotesRailProps & { verseId: VerseId }) {
  const offerUndo = useOfferUndo();
  const chapterId = chapterIdOf(verseId);
  const bookId = bookIdOf(verseId);
  const [notes, setNotes] = useState<Note[] | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const [reads, setReads] = useState(0);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [saving, setSaving] = useState(false);
  const [saveProblem, setSaveProblem] = useState<string | null>(null);
  const [armed, setArmed] = useState<string | null>(null);
  const [deleteProblem, setDeleteProblem] = useState<{ id: string; text: string } | null>(null);
  const [place, setPlace] = useState<string | null>(null);
  const readAgain = useCallback(() => setReads((n) => n + 1), []);

  useEffect(() => source.onAnnotationsChanged?.(readAgain), [source, readAgain]);
  useEffect(() => {
    let live = true;
    const list = source.listNotes!;
    Promise.all([list({ startVerseId: bookId, endVerseId: bookId }), list({ startVerseId: chapterId, endVerseId: chapterId + 999 })]).then(
      ([book, chapter]) => {
        if (!live) return;
        setNotes([...book, ...chapter]);
        setRefused(null);
      },
      (e: unknown) => {
        if (live) setRefused(messageOf(e));
      },
    );
    return () => {
      live = false;
    };
  }, [source, chapterId, bookId, reads]);

  // The place a detached editor saves to, in the engine's words.
  const editTarget = editing?.target ?? null;
  const editKey = editTarget === null ? null : targetKey(editTarget);
  useEffect(() => {
    setPlace(null);
    if (editTarget === null) return;
    let live = true;
    const put = (s: string | null | undefined) => live && setPlace(s ?? null);
    if (editTarget.scope === 'chapter') client?.formatChapter?.(editTarget.book, editTarget.chapter, 'full').then(put, () => undefined);
    else if (editTarget.scope === 'book') client?.getBooks?.().then((b) => put(b.find((x) => x.id === editTarget.book)?.name), () => undefined);
    else source.reference?.(editTarget.verseId).then(put, () => undefined);
    return () => {
      live = false;
    };
    // The key names the target; the object itself is new on every edit.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editKey, client, source]);

  const upsert = source.upsertNote;
  const open = (e: Editing) => {
    setEditing(e);
    setSaveProblem(null);
    setArmed(null);
  };
  const save = async () => {
    if (editing === null || upsert === undefined) return;
    const e = editing;
    setSaving(true);
    setSaveProblem(null);
    try {
      await upsert({ id: e.id, target: e.target, body: { kind: 'text', text: e.draft } });
      setSaving(false);
      setEditing((now) => (now === e || (now !== null && now.id === e.id && targetKey(now.target) === targetKey(e.target)) ? null : now));
      readAgain();
    } catch (err) {
      setSaving(false);
      setSaveProblem(`Not saved — ${messageOf(err)}`);
    }
  };
  const cancel = () => {
    setEditing(null);
    setSaveProblem(null);
    readAgain();
  };
  const confirmDelete = async (n: Note) => {
    const del = source.deleteNote;
    if (del === undefined) return;
    setDeleteProblem(null);
    let gone: boolean;
    try {
      gone = await del(n.id);
    } catch (err) {
      setArmed(null);
      setDeleteProblem({ id: n.id, text: `Not deleted — ${messageOf(err)}` });
      return;
    }
    setArmed(null);
    setEditing((now) => (now?.id === n.id ? null : now));
    readAgain();
    if (gone && upsert !== undefined && offerUndo !== null) {
      offerUndo({ done: 'Note deleted.', undo: () => upsert(restoreNoteArgs(n)), after: readAgain, restored: 'Note restored.', failed: 'The note could not be put back.' });
    }
  };

  if (refused !== null && notes === null) {
    return (
      <div className="qw-rail">
        <h2 className="qw-rail-title">Notes</h2>
        <p className="qw-chrome-study-refused" data-study-state="refused">{`Your notes could not be read — ${refused}`}</p>
      </div>
    );
  }
  if (notes === null) {
    return (
      <div className="qw-rail">
        <h2 className="qw-rail-title">Notes</h2>
        <p className="qw-rail-empty">Loading…</p>
      </div>
    );
  }

  // A note being edited that a merge removed stays where it was, in its editor.
  let shown = railOrder(notes);
  if (editing?.note !== null && editing?.note !== undefined && !shown.some((n) => n.id === editing.id)) {
    const kept = editing.note;
    if (notePackedId(kept.anchor) >= bookId && notePackedId(kept.anchor) < bookId + 1_000_000) shown = railOrder([...shown, kept]);
  }
  const book = bookOf(verseId);
  const chapter = chapterOf(verseId);
  const bookNotes = shown.filter((n) => n.anchor.scope === 'book');
  const chapterNotes = shown.filter((n) => n.anchor.scope === 'chapter');
  const verseNotes = shown.filter((n) => n.anchor.scope === 'verse');
  const newBook = editing !== null && editing.id === null && editing.target.scope === 'book' && editing.target.book === book;
  const newChapter = editing !== null && editing.id === null && editing.target.scope === 'chapter' && editing.target.book === book && editing.target.chapter === chapter;
  const inline = editing === null || newBook || newChapter || (editing.id !== null && shown.some((n) => n.id === editing.id));

  const editor = (
    <RailEditor
      key={editing === null ? 'none' : `${editing.id ?? 'new'}:${targetKey(editing.target)}`}
      editing={editing!}
      saving={saving}
      problem={saveProblem}
      onDraft={(draft, caret) => setEditing((e) => (e === null ? e : { ...e, draft, caret }))}
      onSave={() => void save()}
      onCancel={cancel}
    />
  );
  const row = (n: Note) => (
    <li key={n.id} className="qw-rail-note" data-note-id={n.id}>
      <div className="qw-rail-note-where">
        {n.anchor.scope === 'verse' && (
          <button type="button" className="zvo-link" onClick={() => onNavigate((n.anchor as { anchor: { verseId: number } }).anchor.verseId)}>
            {`v${(n.anchor as { anchor: { verseId: number } }).anchor.verseId % 1000}`}
          </button>
        )}
        {n.stale && (
          <span className="qw-rail-note-stale" title="The text this note was written against has changed">
            ?
          </span>
        )}
      </div>
      {!displayable(n.body) ? (
        <Unavailable what={undisplayableLabel(n.body)} />
      ) : editing?.id === n.id ? (
        editor
      ) : (
        <>
          <button
            type="button"
            className="qw-rail-note-body"
            disabled={upsert === undefined}
            onClick={() => open({ id: n.id, target: noteTarget(n.anchor), draft: noteText(n.body) ?? '', caret: null, note: n })}
          >
            {noteText(n.body)}
          </button>
          {source.deleteNote !== undefined &&
            (armed === n.id ? (
              <div className="qw-rail-note-confirm">
                <span>Delete this note?</span>
                <button type="button" className="zvo-link" onClick={() => void confirmDelete(n)}>
                  Delete
                </button>
                <button type="button" className="zvo-link" onClick={() => setArmed(null)}>
                  Keep
                </button>
              </div>
            ) : (
              <button type="button" className="zvo-link qw-rail-note-delete" onClick={() => setArmed(n.id)}>
                Delete
              </button>
            ))}
          {deleteProblem?.id === n.id && (
            <p role="alert" className="qw-chrome-study-refused">
              {deleteProblem.text}
            </p>
          )}
        </>
      )}
    </li>
  );
  const canAdd = upsert !== undefined;
  const section = (key: string, title: string, list: Note[], add: { label: string; target: NoteTarget; open: boolean } | null) => {
    if (list.length === 0 && add === null) return null;
    return (
      <section key={key} className="qw-rail-section" data-rail-section={key}>
        {list.length > 0 && <h3 className="qw-rail-section-title">{title}</h3>}
        {list.length > 0 && <ul className="qw-rail-notes">{list.map(row)}</ul>}
        {add !== null &&
          (add.open ? (
            editor
          ) : (
            <button type="button" className="zvo-link qw-rail-add" onClick={() => open({ id: null, target: add.target, draft: '', caret: null, note: null })}>
              {add.label}
            </button>
          ))}
      </section>
    );
  };
  const empty = shown.length === 0 && editing === null;
  return (
    <div className="qw-rail">
      <h2 className="qw-rail-title">Notes</h2>
      {refused !== null && <p className="qw-chrome-study-refused" data-study-state="refused">{`Your notes could not be read — ${refused}`}</p>}
      {!inline && editing !== null && (
        <section className="qw-rail-section" data-rail-section="away">
          <h3 className="qw-rail-section-title">{place ?? 'Your note'}</h3>
          {editor}
        </section>
      )}
      {empty && <p data-study-state="empty">Nothing here yet.</p>}
      {section('book', 'This book', bookNotes, canAdd ? { label: 'Add a note about this book', target: { scope: 'book', book }, open: newBook } : null)}
      {section('chapter', 'This chapter', chapterNotes, canAdd ? { label: 'Add a note about this chapter', target: { scope: 'chapter', book, chapter }, open: newChapter } : null)}
      {section('verse', 'Verses', verseNotes, null)}
      {onOpenAll !== undefined && (
        <button type="button" className="zvo-link qw-rail-all" onClick={onOpenAll}>
          All notes…
        </button>
      )}
    </div>
  );
}

function RailEditor({
  editing,
  saving,
  problem,
  onDraft,
  onSave,
  onCancel,
}: {
  editing: Editing;
  saving: boolean;
  problem: string | null;
  onDraft: (draft: string, caret: [number, number]) => void;
  onSave: () => void;
  onCancel: () => void;
}) {
  const box = useRef<HTMLTextAreaElement>(null);
  const first = useRef(editing);
  useLayoutEffect(() => {
    const el = box.current;
    if (el === null) return;
    el.focus({ preventScroll: true });
    // A remount (the reader moved on) puts the caret back where it was.
    const [a, b] = first.current.caret ?? [el.value.length, el.value.length];
    el.setSelectionRange(a, b);
  }, []);
  const caretOf = (el: HTMLTextAreaElement): [number, number] => [el.selectionStart, el.selectionEnd];
  return (
    <div className="qw-rail-editor">
      <textarea
        ref={box}
        className="zvo-input qw-rail-textarea"
        aria-label="Note"
        rows={4}
        value={editing.draft}
        onChange={(e) => onDraft(e.target.value, caretOf(e.target))}
        onSelect={(e) => onDraft(e.currentTarget.value, caretOf(e.currentTarget))}
      />
      {problem !== null && <p role="alert">{problem}</p>}
      <div className="qw-rail-editor-actions">
        <button type="button" className="zvo-link" disabled={saving} onClick={onSave}>
          {saving ? 'Saving…' : 'Save'}
        </button>
        <button type="button" className="zvo-link" disabled={saving} onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
