// The one open note of the reader: a footnote at its marker, or a cross-reference's passage.
import { useLayoutEffect, useSyncExternalStore, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import type { Footnote, VerseId } from '../client/records';
import { FootnoteBody, type ReferenceFrom } from './Chapter';
import type { ReaderModel } from './model';
import { NotePopoverOrSheet, PassagePreview, type Presentation } from './note-later';
import type { ReaderSource } from './source';
import { chapterAt, seqOfVerse, type Spine } from './spine';

export type OpenNote =
  | { kind: 'footnote'; footnote: Footnote; marker: HTMLElement }
  | { kind: 'passage'; target: VerseId; end: VerseId | null; label: string; anchor: HTMLElement };

const HOST_BLOCK = '.qw-p, .qw-omitted, .qw-cross, .qw-chapter-note';

/** The open note as a store, so the chapters' links keep one pair of handlers for their life. */
export class NoteState {
  private note: OpenNote | null = null;
  private listeners = new Set<() => void>();

  constructor(private readonly model: ReaderModel) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  getSnapshot = (): OpenNote | null => this.note;

  private set(note: OpenNote | null): void {
    this.note = note;
    for (const l of [...this.listeners]) l();
  }

  close = (): void => this.set(null);

  onFootnote = (footnote: Footnote, marker: HTMLElement): void => {
    this.set({ kind: 'footnote', footnote, marker });
    this.model.events.onFootnote?.(footnote, marker);
  };

  /** A link with its origin opens the passage; inside an open note it takes that note's anchor, which outlives the link. */
  onReference = (target: VerseId, from?: ReferenceFrom): void => {
    if (!from) {
      this.model.events.onNavigate?.(target);
      return;
    }
    const open = this.note;
    const inside = from.anchor.closest('.qw-note-popover, .qw-sheet-half');
    const anchor = inside && open ? anchorOf(open) : from.anchor;
    this.set({ kind: 'passage', target, end: from.end, label: from.label, anchor });
  };
}

function anchorOf(note: OpenNote): HTMLElement {
  return note.kind === 'footnote' ? note.marker : note.anchor;
}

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
