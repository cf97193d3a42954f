// The note dialog's code is not needed for the first chapter: it loads when a note first opens,
// or at idle once the chapter is up, and nothing stands in its place for the moment between.
import { lazyScreen, loadOnce } from '../shared/lazy-screen';

export type Presentation = 'popover' | 'sheet';

export function presentationFor(layout: { hover: boolean; coarse: boolean }): Presentation {
  return layout.hover && !layout.coarse ? 'popover' : 'sheet';
}

/** Starts loading the dialog's code; a failed load is tried again the next time. */
export const preloadNoteDialog = loadOnce(() => import('./NoteDialog'));

export const NotePopoverOrSheet = lazyScreen(() => preloadNoteDialog().then((m) => m.NotePopoverOrSheet), { fallback: null });
export const PassagePreview = lazyScreen(() => preloadNoteDialog().then((m) => m.PassagePreview), { fallback: null });
