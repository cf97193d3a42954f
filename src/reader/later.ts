// The reader's code that the first chapter does not need: the marks' writes, the copy's text, the
// note, the selection's watch and the input's code load on first use, or together at idle once the
// chapter is up.
import { lateModule, loadOnce } from '../shared/lazy-screen';
import { preloadNoteDialog, preloadNoteHost } from './note-later';
import { selectionCode } from './selection-copy';

/** The highlight and bookmark writes; a failed load is tried again the next time. */
export const loadWrites = loadOnce(() => import('./marks'));

/** The passage text and layout behind a copy or a share. */
export const loadCopy = loadOnce(() => import('./copy'));

/** The classifier of presses on the box, what a tap does and the cursor's paint. */
export const inputCode = lateModule(() => import('./input-code'));

export function preloadReaderLater(): Promise<unknown> {
  return Promise.all([loadWrites(), loadCopy(), preloadNoteDialog(), preloadNoteHost(), selectionCode.load(), inputCode.load()]);
}
