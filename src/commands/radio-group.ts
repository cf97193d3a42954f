// The keyboard pattern of a radio group: arrows, Home and End move focus and selection,
// and the group is one Tab stop.
import { useCallback, type KeyboardEvent } from 'react';

const MOVES: Record<string, (i: number, n: number) => number> = {
  ArrowRight: (i, n) => (i + 1) % n,
  ArrowDown: (i, n) => (i + 1) % n,
  ArrowLeft: (i, n) => (i - 1 + n) % n,
  ArrowUp: (i, n) => (i - 1 + n) % n,
  Home: () => 0,
  End: (_i, n) => n - 1,
};

function enabled(radio: HTMLElement): boolean {
  return !(radio as HTMLButtonElement).disabled && radio.getAttribute('aria-disabled') !== 'true';
}

/** The group's key handler: put it on the element holding the radios. */
export function useRadioGroup(): (e: KeyboardEvent<HTMLElement>) => void {
  return useCallback((e: KeyboardEvent<HTMLElement>) => {
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const move = MOVES[e.key];
    if (move === undefined) return;
    const radios = Array.from(e.currentTarget.querySelectorAll<HTMLElement>('[role="radio"]')).filter(enabled);
    const at = radios.indexOf(e.target as HTMLElement);
    if (at < 0) return;
    // Claimed, so the global dispatcher does not also turn a page.
    e.preventDefault();
    const next = radios[move(at, radios.length)]!;
    next.focus();
    if (next !== radios[at]) next.click();
  }, []);
}

/** One Tab stop: the checked radio, or the first while none is checked. */
export function radioTabIndex(checked: boolean, index: number, anyChecked: boolean): 0 | -1 {
  return checked || (!anyChecked && index === 0) ? 0 : -1;
}
