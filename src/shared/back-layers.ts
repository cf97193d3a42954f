// Inner back levels that screens declare (a footnote sheet, a settings category, a topic page).
import { useEffect, useSyncExternalStore } from 'react';

export type BackSlot = 'peek' | 'overlayInner' | 'viewInner';

const layers: Record<BackSlot, { pop: () => void }[]> = { peek: [], overlayInner: [], viewInner: [] };
const listeners = new Set<() => void>();
let version = 0;

function notify() {
  version++;
  for (const l of Array.from(listeners)) l();
}

export function registerBackLayer(slot: BackSlot, pop: () => void): () => void {
  const entry = { pop };
  layers[slot].push(entry);
  notify();
  return () => {
    const at = layers[slot].indexOf(entry);
    if (at >= 0) {
      layers[slot].splice(at, 1);
      notify();
    }
  };
}

export function useBackLayer(slot: BackSlot, active: boolean, pop: () => void): void {
  useEffect(() => (active ? registerBackLayer(slot, pop) : undefined), [slot, active, pop]);
}

export function hasBackLayer(slot: BackSlot): boolean {
  return layers[slot].length > 0;
}

export function useHasBackLayer(slot: BackSlot): boolean {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => version,
    () => version,
  ) >= 0 && hasBackLayer(slot);
}

/** Pops the most recent registration in the slot; answers whether there was one. */
export function popBackSlot(slot: BackSlot): boolean {
  const top = layers[slot][layers[slot].length - 1];
  if (top === undefined) return false;
  top.pop();
  return true;
}
