// Collects what each area plugs into the frame (see FrameSlots), so an area joins
// by adding its own file and never by editing the frame.
import type { BarSlot, FrameSlots, OverlaySlot, OverlaySlotProps, ScreenView } from './seams';
import type { ComponentType } from 'react';

const found = import.meta.glob<FrameSlots>('../*/frame-slots.tsx', { eager: true, import: 'frameSlots' });

function merge(parts: FrameSlots[]): FrameSlots {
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

let current: FrameSlots = merge(Object.values(found));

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
  current = merge([next]);
  return () => {
    current = before;
  };
}
