// The native selection over the text: watched for the writes and the selection tool bar, and
// given its reference on a plain copy once its passage has been read. The copy's part comes at
// idle once the first chapter is up, or with the first selection.
import { useEffect, useRef, type RefObject } from 'react';
import { lateModule, useLateModule, withLate } from '../shared/lazy-screen';
import type { ReaderSelection } from '../shared/seams';
import type { ReaderModel } from './model';
import { selectionArgsOf } from './paint';
import type { ReaderSource } from './source';

export type CopyCache = { current: { key: string; text: string } | null };

export const selectionCode = lateModule(() => import('./selection-watch'));

export function useSelectionCopy(
  model: ReaderModel,
  source: ReaderSource,
  column: RefObject<HTMLElement | null>,
  withReference: boolean,
  onTextSelection: () => ((selection: ReaderSelection | null) => void) | undefined,
): void {
  const code = useLateModule(selectionCode);
  const cache = useRef<{ key: string; text: string } | null>(null);
  const on = useRef(withReference);
  on.current = withReference;

  useEffect(() => {
    const watch = () => {
      const col = column.current;
      const sel = document.getSelection();
      let next: ReaderSelection | null = null;
      if (col && sel && sel.rangeCount > 0) {
        const range = sel.getRangeAt(0);
        if (col.contains(range.commonAncestorContainer)) {
          const args = selectionArgsOf(range, col);
          const r = range.getBoundingClientRect();
          if (args && (r.width > 0 || r.height > 0)) next = { args, rect: { top: r.top, left: r.left, width: r.width, height: r.height } };
        }
      }
      const before = model.selection;
      model.selection = next;
      if (JSON.stringify(before) !== JSON.stringify(next)) onTextSelection()?.(next);
      if (next !== null && on.current && source.passage) withLate(selectionCode, (m) => m.preparePassage(source, next, cache));
    };
    document.addEventListener('selectionchange', watch);
    // A selection lies only in text already drawn; before the first chapter, reading it would
    // only lay the page out ahead of its first frame.
    if (column.current?.querySelector('.qw-v') != null) watch();
    return () => {
      document.removeEventListener('selectionchange', watch);
      model.selection = null;
      onTextSelection()?.(null);
    };
  }, [model, source, column, onTextSelection]);

  // A change of the setting or the source forgets the text read; the copy's code arriving does not.
  useEffect(() => {
    cache.current = null;
  }, [withReference, source]);

  useEffect(() => {
    if (code === null || !withReference || !source.passage) return;
    return code.referenceCopies(model, cache);
  }, [code, model, withReference, source]);
}
