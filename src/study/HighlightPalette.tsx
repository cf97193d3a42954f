import { useLayoutEffect, useRef } from 'react';
import { keyTitle, PALETTE_KEYS } from './palette';

export interface HighlightPaletteProps {
  current: string | null;
  onPick: (key: string) => void;
  onClear?: () => void;
  offerClear?: boolean;
  label?: string;
  /** Where a swatch of the given key takes focus after a write (the Library's recolour). */
  swatchRef?: (key: string, el: HTMLButtonElement | null) => void;
}

/** One plain button per colour key, colour coming only from the style sheet by the key carried. */
export function HighlightPalette({ current, onPick, onClear, offerClear = true, label = 'Highlight color', swatchRef }: HighlightPaletteProps) {
  const group = useRef<HTMLDivElement>(null);
  const clearHadFocus = useRef(false);
  // "Remove highlight" goes once the mark has gone; focus it held would fall out of the dialog,
  // where no key reaches the dialog any more, so it moves to the first swatch.
  useLayoutEffect(() => {
    if (offerClear || !clearHadFocus.current) return;
    clearHadFocus.current = false;
    const active = document.activeElement;
    if (active === null || active === document.body) group.current?.querySelector<HTMLElement>('.qw-chrome-swatch')?.focus();
  }, [offerClear]);
  return (
    <div ref={group} role="group" aria-label={label} className="qw-chrome-highlights">
      {PALETTE_KEYS.map((key) => (
        <button
          key={key}
          ref={swatchRef === undefined ? undefined : (el) => swatchRef(key, el)}
          type="button"
          className="qw-chrome-swatch"
          data-color-key={key}
          aria-label={`${keyTitle(key)} highlight`}
          aria-pressed={current === key}
          onClick={() => onPick(key)}
        />
      ))}
      {offerClear && (
        <button
          type="button"
          className="zvo-btn zvo-btn-ghost qw-chrome-swatch-clear"
          onClick={(e) => {
            clearHadFocus.current = document.activeElement === e.currentTarget;
            onClear?.();
          }}
        >
          Remove highlight
        </button>
      )}
    </div>
  );
}
