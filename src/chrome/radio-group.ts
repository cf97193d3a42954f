// Keyboard pattern of a radio group, used here until the command layer's shared hook lands.
import { useCallback, type KeyboardEvent } from 'react';

const MOVES: Record<string, (i: number, n: number) => number> = {
  ArrowRight: (i, n) => (i + 1) % n,
  ArrowDown: (i, n) => (i + 1) % n,
  ArrowLeft: (i, n) => (i - 1 + n) % n,
  ArrowUp: (i, n) => (i - 1 + n) % n,
  Home: () => 0,
  End: (_i, n) => n - 1,
};

export function useRadioGroup() {
  return useCallback((e: KeyboardEvent<HTMLElement>) => {
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const move = MOVES[e.key];
    if (move === undefined) return;
    const radios = Array.from(e.currentTarget.querySelectorAll<HTMLElement>('[role="radio"]')).filter(
      (r) => !(r as HTMLButtonElement).disabled && r.getAttribute('aria-disabled') !== 'true',
    );
    const at = radios.indexOf(e.target as HTMLElement);
    if (at < 0) return;
    e.preventDefault();
    e.stopPropagation();
    const next = radios[move(at, radios.length)];
    if (next === undefined) return;
    next.focus();
    if (next !== radios[at]) next.click();
  }, []);
}

/** One Tab stop: the checked radio, or the first while none is checked. */
export function radioTabIndex(checked: boolean, index: number, anyChecked: boolean): 0 | -1 {
  return checked || (!anyChecked && index === 0) ? 0 : -1;
}
