// The one note editor's state and writes, shared by the verse sheet, the rail and the Library.
// Four rules: a refused save keeps the draft; the editor closes only on the stored note; a delete
// says whether anything went; Undo is offered only for a delete made here, under the same id.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import type { Note, NoteTarget } from '../client';
import { restoreNoteArgs, useOfferUndo, type UndoOffer } from '../shared/app-state';
import { noteText } from './notes';
import { reasonOf } from './reason';
import type { StudySource } from './source';

export const SAVED = 'Note saved.';
export const DELETED = 'Note deleted.';
export const ALREADY_GONE = 'That note was already gone.';

export interface NoteWrites {
  canEdit: boolean;
  canDelete: boolean;
  editing: string | null;
  draft: string;
  saving: boolean;
  problem: string | null;
  outcome: string | null;
  setDraft: (text: string) => void;
  say: (problem: string | null) => void;
  begin: (note: Note | 'new') => void;
  cancel: () => void;
  save: (target: NoteTarget) => Promise<void>;
  remove: (note: Note) => Promise<void>;
}

type Offer = (offer: UndoOffer) => void;

export function useNoteWrites(source: StudySource, changed: (stored?: Note) => void, compose = false, offerOverride?: Offer | null): NoteWrites {
  const offerFromFrame = useOfferUndo();
  const offer = offerOverride === undefined ? offerFromFrame : offerOverride;
  const [editing, setEditing] = useState<string | null>(() => (compose && source.upsertNote !== undefined ? 'new' : null));
  const [draft, setDraftState] = useState('');
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<string | null>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  const state = useRef({ editing, draft, saving });
  state.current = { editing, draft, saving };
  const changedRef = useRef(changed);
  changedRef.current = changed;

  const setDraft = useCallback((text: string) => {
    state.current.draft = text;
    setDraftState(text);
  }, []);
  const begin = useCallback((note: Note | 'new') => {
    // Opened before the press returns, so the box can take focus while it is handled.
    flushSync(() => {
      const id = note === 'new' ? 'new' : note.id;
      const text = note === 'new' ? '' : (noteText(note.body) ?? '');
      state.current = { ...state.current, editing: id, draft: text };
      setEditing(id);
      setDraftState(text);
      setProblem(null);
      setOutcome(null);
    });
  }, []);
  const cancel = useCallback(() => {
    state.current = { ...state.current, editing: null, draft: '' };
    setEditing(null);
    setDraftState('');
    setProblem(null);
  }, []);
  const upsert = source.upsertNote;
  const del = source.deleteNote;
  const save = useCallback(
    async (target: NoteTarget) => {
      const { editing: id, draft: text, saving: busy } = state.current;
      if (upsert === undefined || id === null || busy) return;
      setProblem(null);
      setOutcome(null);
      setSaving(true);
      state.current.saving = true;
      try {
        const stored = await upsert({ id: id === 'new' ? null : id, target, body: { kind: 'text', text } });
        state.current.saving = false;
        if (!live.current) return;
        setSaving(false);
        // Another editor opened meanwhile keeps its own draft.
        if (state.current.editing === id) {
          state.current = { ...state.current, editing: null, draft: '' };
          setEditing(null);
          setDraftState('');
        }
        setOutcome(SAVED);
        changedRef.current(stored);
      } catch (e) {
        state.current.saving = false;
        if (!live.current) return;
        setSaving(false);
        setProblem(`The note could not be saved, and your text is still here. ${reasonOf(e)}`);
      }
    },
    [upsert],
  );
  const remove = useCallback(
    async (note: Note) => {
      if (del === undefined) return;
      setProblem(null);
      setOutcome(null);
      let gone: boolean;
      try {
        gone = await del(note.id);
      } catch (e) {
        if (live.current) setProblem(`The note could not be deleted. ${reasonOf(e)}`);
        return;
      }
      if (live.current) setOutcome(gone ? DELETED : ALREADY_GONE);
      changedRef.current();
      if (!gone || upsert === undefined || offer === null) return;
      offer({
        done: DELETED,
        undo: () => upsert(restoreNoteArgs(note)),
        after: () => {
          if (live.current) setOutcome(null);
          changedRef.current();
        },
        restored: 'Note restored.',
        failed: 'The note could not be put back.',
      });
    },
    [del, upsert, offer],
  );

  return useMemo(
    () => ({
      canEdit: upsert !== undefined,
      canDelete: del !== undefined,
      editing,
      draft,
      saving,
      problem,
      outcome,
      setDraft,
      say: setProblem,
      begin,
      cancel,
      save,
      remove,
    }),
    [upsert, del, editing, draft, saving, problem, outcome, setDraft, begin, cancel, save, remove],
  );
}
