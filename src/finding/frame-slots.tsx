import type { FrameSlots } from '../frame/seams';
import { SearchSheetSlot } from './slots';

export const frameSlots: FrameSlots = {
  slots: { searchSheet: SearchSheetSlot },
};
