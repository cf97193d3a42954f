import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Passage, VerseId } from '../client/records';

import type { Presentation } from './note-later';

export type { Presentation };

interface NoteProps {
  open: boolean;
  anchor: HTMLElement | null;
  presentation: Presentation;
  title: string;
  label?: string;
  floating?: boolean;
  onClose: () => void;
  children: ReactNode;
}

/** One dialog in two presentations: a popover at its marker, or a sheet. */
export function NotePopoverOrSheet({ open, anchor, presentation, title, label, floating = false, onClose, children }: NoteProps) {
  const ref = useRef<HTMLDivElement>(null);
  const opener = useRef<HTMLElement | null>(null);
  const [half, setHalf] = useState<'upper' | 'lower' | null>(null);
  const sheet = presentation === 'sheet';

  useLayoutEffect(() => {
    if (!open) return;
    opener.current = anchor ?? (document.activeElement as HTMLElement | null);
    if (sheet && anchor && anchor.isConnected) {
      const r = anchor.getBoundingClientRect();
      if (r.width > 0 || r.height > 0) setHalf(r.top + r.height / 2 < window.innerHeight / 2 ? 'upper' : 'lower');
    }
    ref.current?.focus({ preventScroll: true });
    return () => {
      const back = opener.current;
      if (back && back.isConnected) back.focus({ preventScroll: true });
    };
  }, [open, anchor, sheet]);

  useEffect(() => {
    if (!open) return;
    const press = (e: PointerEvent) => {
      const t = e.target as Node;
      if (ref.current?.contains(t) || anchor?.contains(t)) return;
      onClose();
    };
    document.addEventListener('pointerdown', press, true);
    if (sheet) document.body.classList.add('zvo-scroll-lock');
    return () => {
      document.removeEventListener('pointerdown', press, true);
      if (sheet) document.body.classList.remove('zvo-scroll-lock');
    };
  }, [open, anchor, sheet, onClose]);

  if (!open) return null;
  const cls = sheet ? `zvo-modal zvo-modal-sheet qw-sheet-half${floating ? ' qw-chrome-peek' : ''}` : 'qw-note-popover';
  return (
    <div
      ref={ref}
      role="dialog"
      aria-modal={sheet ? 'true' : undefined}
      aria-label={label ?? `Footnote, ${title}`}
      className={cls}
      tabIndex={-1}
      data-anchor-half={sheet && half !== null ? half : undefined}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          e.preventDefault();
          onClose();
        }
      }}
    >
      {sheet ? <div className={`qw-sheet-grip${floating ? ' qw-chrome-peek-grip' : ''}`} aria-hidden="true" /> : null}
      <div className="qw-note-head">
        <span className="qw-note-title">{title}</span>
        <button type="button" className="qw-sheet-close zvo-iconbtn" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      <div className="qw-note-body">{children}</div>
    </div>
  );
}

export interface PeekRange {
  start: VerseId;
  end: VerseId;
  context: boolean;
}

type Read = { state: 'loading' } | { state: 'none' } | { state: 'failed'; message: string } | { state: 'ok'; passage: Passage; withContext: boolean };

function messageOf(e: unknown): string {
  if (e !== null && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string') return (e as { message: string }).message;
  return String(e);
}

async function readRange(passage: (a: VerseId, b: VerseId) => Promise<Passage | null>, r: PeekRange): Promise<Read> {
  if (r.context) {
    const before = r.start % 1000 > 1 ? r.start - 1 : null;
    const tries: [VerseId, VerseId][] = [];
    if (before !== null) tries.push([before, r.end + 1]);
    tries.push([r.start, r.end + 1]);
    if (before !== null) tries.push([before, r.end]);
    for (const [a, b] of tries) {
      if (a === r.start && b === r.end) continue;
      try {
        const p = await passage(a, b);
        if (p !== null && p.verses.some((v) => v.verseId === r.start)) return { state: 'ok', passage: p, withContext: true };
      } catch {
        // the next try
      }
    }
  }
  try {
    const p = await passage(r.start, r.end);
    return p === null ? { state: 'none' } : { state: 'ok', passage: p, withContext: false };
  } catch (e) {
    return { state: 'failed', message: messageOf(e) };
  }
}

/** A read-only view of verse ranges, each with a Go that works whatever the read did. */
export function PassagePreview({
  ranges,
  passage,
  onGo,
}: {
  ranges: PeekRange[];
  passage?: (first: VerseId, last: VerseId) => Promise<Passage | null>;
  onGo: (range: PeekRange) => void;
}) {
  const [reads, setReads] = useState<Read[]>(() => ranges.map(() => ({ state: 'loading' })));
  useEffect(() => {
    if (passage === undefined) return;
    let live = true;
    ranges.forEach((r, i) => {
      void readRange(passage, r).then((read) => {
        if (live) setReads((all) => all.map((x, j) => (j === i ? read : x)));
      });
    });
    return () => {
      live = false;
    };
    // A preview is keyed by its host; its ranges never change while mounted.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return (
    <>
      {ranges.map((r, i) => {
        const read = reads[i]!;
        let body: ReactNode;
        let name: string | null = null;
        if (passage === undefined) body = <p className="qw-unreadable-reason">The passage cannot be shown in this build.</p>;
        else if (read.state === 'loading') body = <p className="qw-unreadable-reason">Reading the passage…</p>;
        else if (read.state === 'none') body = <p className="qw-unreadable-reason">The passage could not be found.</p>;
        else if (read.state === 'failed') body = <p className="qw-unreadable-reason">{`The passage could not be read — ${read.message}`}</p>;
        else {
          const p = read.passage;
          name = read.withContext && p.verses.length > 1 ? (p.verses.find((v) => v.verseId === r.start)?.reference ?? p.reference) : p.reference;
          body = (
            <p className="qw-xref-passage">
              {p.verses.map((v) => (
                <span key={v.verseId}>
                  <span className="qw-xref-pv">{v.verseId % 1000}</span>
                  {v.omitted ? (
                    <span className="qw-xref-omitted">This verse is not in this translation.</span>
                  ) : (
                    <span className="qw-xref-pt" data-hit={read.withContext && v.verseId >= r.start && v.verseId <= r.end ? 'true' : undefined}>
                      {v.text}
                    </span>
                  )}{' '}
                </span>
              ))}
            </p>
          );
        }
        return (
          <div key={i}>
            {body}
            <button type="button" className="qw-xref-go" onClick={() => onGo(r)}>
              {name !== null ? `Go to ${name} →` : 'Go to the passage →'}
            </button>
          </div>
        );
      })}
    </>
  );
}
