// The open note's dialog: a footnote at its marker, or a cross-reference's passage. Its code
// comes with the first note opened, or at idle once the first chapter is up.
import { useLayoutEffect, useSyncExternalStore, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import type { VerseId } from '../client/records';
import { FootnoteBody } from './Chapter';
import { NotePopoverOrSheet, PassagePreview } from './NoteDialog';
import type { Presentation } from './note-later';
import { anchorOf, type NoteState } from './note-state';
import type { ReaderSource } from './source';
import { chapterAt, seqOfVerse, type Spine } from './spine';

const HOST_BLOCK = '.qw-p, .qw-omitted, .qw-cross, .qw-chapter-note';

function footnoteTitle(spine: Spine, v: VerseId): string {
  try {
    const { book, chapter } = chapterAt(spine, seqOfVerse(spine, v));
    return `${book.refName} ${chapter}:${v % 1000}`;
  } catch {
    return `${Math.floor(v / 1000) % 1000}:${v % 1000}`;
  }
}

export function NoteHost({ notes, spine, source, presentation }: { notes: NoteState; spine: Spine | null; source: ReaderSource; presentation: Presentation }) {
  const note = useSyncExternalStore(notes.subscribe, notes.getSnapshot);
  const anchor = note ? anchorOf(note) : null;
  useLayoutEffect(() => {
    if (!anchor) return;
    const host = anchor.closest(HOST_BLOCK);
    host?.setAttribute('data-note-host', 'true');
    return () => host?.removeAttribute('data-note-host');
  }, [anchor]);
  if (!note || !spine) return null;
  let title: string;
  let body: ReactNode;
  let label: string | undefined;
  if (note.kind === 'footnote') {
    title = footnoteTitle(spine, note.footnote.verseId);
    body = <FootnoteBody runs={note.footnote.runs} onNavigate={notes.onReference} />;
  } else {
    title = note.label;
    label = `Cross-reference, ${note.label}`;
    const end = note.end !== null && note.end >= note.target ? note.end : note.target;
    body = (
      <PassagePreview
        key={`${note.target}-${end}`}
        ranges={[{ start: note.target, end, context: false }]}
        passage={source.passage}
        onGo={() => {
          notes.close();
          notes.onReference(note.target);
        }}
      />
    );
  }
  const el = (
    <NotePopoverOrSheet open anchor={anchor} presentation={presentation} title={title} label={label} onClose={notes.close}>
      {body}
    </NotePopoverOrSheet>
  );
  const host = presentation === 'popover' ? (anchor?.closest('.qw-seg') ?? anchor?.closest(HOST_BLOCK) ?? document.body) : document.body;
  return createPortal(el, host);
}
