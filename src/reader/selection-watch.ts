// The referenced copy of a selection: its passage read as the selection is made, and the text a
// plain copy then takes. Loaded at idle once the first chapter is up, or with the first selection;
// a selection made before it came is read once it has.
import type { ReaderSelection } from '../shared/seams';
import { loadCopy } from './later';
import type { ReaderModel } from './model';
import type { CopyCache } from './selection-copy';
import type { ReaderSource } from './source';

const keyOf = (sel: ReaderSelection) => `${sel.args.startVerseId}-${sel.args.endVerseId}`;

/** Reads the selection's passage into the cache, so the copy can answer at once. */
export function preparePassage(source: ReaderSource, sel: ReaderSelection, cache: CopyCache): void {
  const key = keyOf(sel);
  if (cache.current?.key === key) return;
  cache.current = { key, text: '' };
  loadCopy()
    .then((m) => m.passageWithLayout(source, sel.args.startVerseId, sel.args.endVerseId).then((p) => (p ? m.referencedCopyText(p) : null)))
    .then(
      (text) => {
        if (cache.current?.key !== key) return;
        cache.current = text === null ? null : { key, text };
      },
      () => {
        if (cache.current?.key === key) cache.current = null;
      },
    );
}

/** A plain copy of the selection takes its referenced text once its passage has been read; answers the stop. */
export function referenceCopies(model: ReaderModel, cache: CopyCache): () => void {
  const onCopy = (e: ClipboardEvent) => {
    const sel = model.selection;
    const cached = cache.current;
    if (!sel || !cached || cached.text === '' || !e.clipboardData) return;
    if (cached.key !== keyOf(sel)) return;
    e.clipboardData.setData('text/plain', cached.text);
    e.preventDefault();
  };
  document.addEventListener('copy', onCopy);
  return () => document.removeEventListener('copy', onCopy);
}
