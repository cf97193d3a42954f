// What each area plugs into the frame (see FrameSlots). The areas' files are gathered by
// gather-slots.ts, which only the application's root imports, so a module that reads the
// slots never drags every area into a test build.
import type { BarSlot, FrameSlots, OverlaySlot, OverlaySlotProps, ScreenView } from './seams';
import type { ComponentType } from 'react';

export function mergeSlots(parts: FrameSlots[]): FrameSlots {
  const out: FrameSlots = { slots: {}, bars: {}, views: {} };
  for (const part of parts) {
    if (part === undefined || part === null) continue;
    const { slots, bars, views, ...rest } = part;
    Object.assign(out, rest);
    Object.assign(out.slots!, slots ?? {});
    Object.assign(out.bars!, bars ?? {});
    Object.assign(out.views!, views ?? {});
  }
  return out;
}

let current: FrameSlots = mergeSlots([]);

/** Installs the areas' slots (the application's root does this once). */
export function installFrameSlots(parts: FrameSlots[]): void {
  current = mergeSlots(parts);
}

export function frameSlots(): FrameSlots {
  return current;
}

export function slotComponent(name: OverlaySlot): ComponentType<OverlaySlotProps> | undefined {
  return current.slots?.[name];
}

export function barComponent(name: BarSlot): ComponentType<Record<string, never>> | undefined {
  return current.bars?.[name];
}

export function viewComponent(name: ScreenView): ComponentType<Record<string, never>> | undefined {
  return current.views?.[name];
}

/** Test seam: replaces the collected slots; answers a function restoring them. */
export function setFrameSlotsForTests(next: FrameSlots): () => void {
  const before = current;
  current = mergeSlots([next]);
  return () => {
    current = before;
  };
}
