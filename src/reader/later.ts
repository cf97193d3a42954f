// The reader's code that the first chapter does not need: the marks' writes and the note dialog
// load on first use, or together at idle once the chapter is up.
import { preloadNoteDialog } from './note-later';

let writes: Promise<typeof import('./marks')> | null = null;

/** The highlight and bookmark writes; a failed load is tried again the next time. */
export function loadWrites(): Promise<typeof import('./marks')> {
  writes ??= import('./marks').catch((e: unknown) => {
    writes = null;
    throw e;
  });
  return writes;
}

export function preloadReaderLater(): Promise<unknown> {
  return Promise.all([loadWrites(), preloadNoteDialog()]);
}
