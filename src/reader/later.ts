// The reader's code that the first chapter does not need: the marks' writes, the copy's text and
// the note dialog load on first use, or together at idle once the chapter is up.
import { preloadNoteDialog } from './note-later';

let writes: Promise<typeof import('./marks')> | null = null;
let copy: Promise<typeof import('./copy')> | null = null;

/** The highlight and bookmark writes; a failed load is tried again the next time. */
export function loadWrites(): Promise<typeof import('./marks')> {
  writes ??= import('./marks').catch((e: unknown) => {
    writes = null;
    throw e;
  });
  return writes;
}

/** The passage text and layout behind a copy or a share. */
export function loadCopy(): Promise<typeof import('./copy')> {
  copy ??= import('./copy').catch((e: unknown) => {
    copy = null;
    throw e;
  });
  return copy;
}

export function preloadReaderLater(): Promise<unknown> {
  return Promise.all([loadWrites(), loadCopy(), preloadNoteDialog()]);
}
