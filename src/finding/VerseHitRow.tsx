// One verse hit: its reference, its text with the matched words marked, and an optional peek.
import { memo, useEffect, useState, type MouseEvent } from 'react';
import type { Span, VerseHit, VerseId } from '../client/records';
import { markRanges } from './Marked';

export interface PeekRequest {
  title: string;
  ranges: { start: VerseId; end: VerseId; context?: boolean }[];
  anchor: HTMLElement | null;
  go: () => void;
}

export type PeekOpener = (request: PeekRequest) => void;

export interface VerseHitRowProps {
  hit: VerseHit;
  reference?: (verseId: VerseId) => Promise<string | null>;
  onLand: (verseId: VerseId, spans?: Span[]) => void;
  onClose?: () => void;
  option?: boolean;
  onPeek?: PeekOpener;
}

type RefState = { state: 'loading' } | { state: 'ok'; text: string } | { state: 'none' } | { state: 'refused' };

/** Memoised: a long list appends pages without drawing its earlier rows again. */
export const VerseHitRow = memo(function VerseHitRow({ hit, reference, onLand, onClose, option = false, onPeek }: VerseHitRowProps) {
  const [ref, setRef] = useState<RefState>({ state: 'loading' });
  useEffect(() => {
    if (reference === undefined) return;
    let live = true;
    setRef({ state: 'loading' });
    reference(hit.verseId).then(
      (text) => live && setRef(text === null ? { state: 'none' } : { state: 'ok', text }),
      () => live && setRef({ state: 'refused' }),
    );
    return () => {
      live = false;
    };
  }, [reference, hit.verseId]);

  const land = () => {
    onLand(hit.verseId, hit.ranges);
    onClose?.();
  };
  const known = ref.state === 'ok' ? ref.text : null;
  const peek = (e: MouseEvent<HTMLButtonElement>) => {
    // A click with no pointer behind it came from the keyboard: no anchor, focus goes back to the field.
    const fromPointer = e.detail > 0;
    onPeek?.({
      title: known ?? 'This verse',
      ranges: [{ start: hit.verseId, end: hit.verseId, context: true }],
      anchor: fromPointer ? e.currentTarget : null,
      go: land,
    });
  };
  return (
    <div className="qw-chrome-verse-hit">
      <button
        type="button"
        className="zvo-palette-item qw-chrome-hit-line"
        {...(option ? { role: 'option', tabIndex: -1 } : {})}
        data-verse={hit.verseId}
        onClick={land}
      >
        {reference !== undefined && (
          <span className="qw-chrome-hit-ref" data-hit-ref={ref.state}>
            {ref.state === 'ok' ? ref.text : ref.state === 'loading' ? '' : 'reference unavailable'}
          </span>
        )}
        <span className="qw-chrome-hit-text">{markRanges(hit.text, hit.ranges)}</span>
      </button>
      {onPeek !== undefined && (
        <button
          type="button"
          className="zvo-btn zvo-btn-ghost qw-chrome-hit-peek"
          // In a list box only options may stand, so there the row's Shift+Return is its way to a peek.
          {...(option ? { tabIndex: -1, 'aria-hidden': true } : {})}
          aria-label={known === null ? 'Peek at this verse' : `Peek at ${known}`}
          onClick={peek}
        >
          Peek
        </button>
      )}
    </div>
  );
});
