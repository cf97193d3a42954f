import { useEffect, useId, useLayoutEffect, useRef, type KeyboardEvent } from 'react';
import type { NoteWrites } from './note-writes';

export interface NoteEditorProps {
  writes: NoteWrites;
  onSave: () => void;
  rows?: number;
  escapeCancels?: boolean;
}

/** The one text box for notes; an empty note is never saved from here. */
export function NoteEditor({ writes, onSave, rows = 4, escapeCancels = false }: NoteEditorProps) {
  const id = useId();
  const box = useRef<HTMLTextAreaElement>(null);
  const whole = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (el === null) return;
    el.focus({ preventScroll: true });
    const end = el.value.length;
    el.setSelectionRange(end, end);
  }, []);
  useEffect(() => {
    const show = () => whole.current?.scrollIntoView?.({ block: 'nearest' });
    show();
    const vv = window.visualViewport;
    vv?.addEventListener('resize', show);
    return () => vv?.removeEventListener('resize', show);
  }, []);
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (!escapeCancels || e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    writes.cancel();
  };
  const empty = writes.draft.trim() === '';
  return (
    <div ref={whole} className="qw-chrome-note-editor" onKeyDown={onKeyDown}>
      <label className="qw-chrome-note-label" htmlFor={id}>
        Your note
      </label>
      <textarea
        ref={box}
        id={id}
        className="zvo-input qw-chrome-note-input"
        rows={rows}
        value={writes.draft}
        onChange={(e) => writes.setDraft(e.target.value)}
      />
      <div className="qw-chrome-note-editor-actions">
        <button type="button" className="zvo-btn zvo-btn-primary" disabled={writes.saving || empty} onClick={onSave}>
          {writes.saving ? 'Saving…' : 'Save'}
        </button>
        <button type="button" className="zvo-btn zvo-btn-ghost" onClick={writes.cancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
