// The native selection over the text: watched for the writes and the selection tool bar, and
// given its reference on a plain copy once its passage has been read.
import { useEffect, useRef, type RefObject } from 'react';
import type { ReaderSelection } from '../shared/seams';
import { loadCopy } from './later';
import type { ReaderModel } from './model';
import { selectionArgsOf } from './paint';
import type { ReaderSource } from './source';

const keyOf = (sel: ReaderSelection) => `${sel.args.startVerseId}-${sel.args.endVerseId}`;

export function useSelectionCopy(
  model: ReaderModel,
  source: ReaderSource,
  column: RefObject<HTMLElement | null>,
  withReference: boolean,
  onTextSelection: () => ((selection: ReaderSelection | null) => void) | undefined,
): void {
  const cache = useRef<{ key: string; text: string } | null>(null);
  const on = useRef(withReference);
  on.current = withReference;

  useEffect(() => {
    // The passage of a selection is read as it is made, so the copy can answer at once.
    const prepare = (sel: ReaderSelection | null) => {
      if (!on.current || !source.passage || !sel) return;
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
    };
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
      prepare(next);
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

  useEffect(() => {
    cache.current = null;
    if (!withReference || !source.passage) return;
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
  }, [model, withReference, source]);
}
