// The note's code is not needed for the first chapter: its host and dialog load when a note first
// opens, or at idle once the chapter is up, and nothing stands in their place for the moment between.
import { useSyncExternalStore } from 'react';
import { lazyScreen, loadOnce } from '../shared/lazy-screen';
import type { NoteState } from './note-state';
import type { ReaderSource } from './source';
import type { Spine } from './spine';

export type Presentation = 'popover' | 'sheet';

export function presentationFor(layout: { hover: boolean; coarse: boolean }): Presentation {
  return layout.hover && !layout.coarse ? 'popover' : 'sheet';
}

/** Starts loading the dialog's code; a failed load is tried again the next time. */
export const preloadNoteDialog = loadOnce(() => import('./NoteDialog'));

interface NoteHostProps {
  notes: NoteState;
  spine: Spine | null;
  source: ReaderSource;
  presentation: Presentation;
}

const NoteHostBody = lazyScreen<NoteHostProps>(() => import('./NoteHost').then((m) => m.NoteHost), { fallback: null });

/** Starts loading the open note's host and its dialog. */
export const preloadNoteHost = NoteHostBody.preload;

/** The open note: the host's code is asked for only once a note is open, or by the idle preload. */
export function NoteHost(props: NoteHostProps) {
  const open = useSyncExternalStore(props.notes.subscribe, props.notes.getSnapshot) !== null;
  return open && props.spine !== null ? <NoteHostBody {...props} /> : null;
}
