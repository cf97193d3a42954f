// The reader's code that the first chapter does not need: the marks' writes, the copy's text and
// the note dialog load on first use, or together at idle once the chapter is up.
import { loadOnce } from '../shared/lazy-screen';
import { preloadNoteDialog } from './note-later';

/** The highlight and bookmark writes; a failed load is tried again the next time. */
export const loadWrites = loadOnce(() => import('./marks'));

/** The passage text and layout behind a copy or a share. */
export const loadCopy = loadOnce(() => import('./copy'));

export function preloadReaderLater(): Promise<unknown> {
  return Promise.all([loadWrites(), loadCopy(), preloadNoteDialog()]);
}
