// The one open note of the reader as a store: a footnote at its marker, or a cross-reference's
// passage. It stands from the start, so a marker pressed before the note's code arrived opens
// once that code is there.
import type { Footnote, VerseId } from '../client/records';
import type { ReferenceFrom } from './Chapter';
import type { ReaderModel } from './model';

export type OpenNote =
  | { kind: 'footnote'; footnote: Footnote; marker: HTMLElement }
  | { kind: 'passage'; target: VerseId; end: VerseId | null; label: string; anchor: HTMLElement };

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

export function anchorOf(note: OpenNote): HTMLElement {
  return note.kind === 'footnote' ? note.marker : note.anchor;
}
