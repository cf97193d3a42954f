import type { FrameSlots } from '../frame/seams';
import { SearchSheetSlot } from './slots';
import { SearchView } from './SearchView';

export const frameSlots: FrameSlots = {
  slots: { searchSheet: SearchSheetSlot },
  views: { search: SearchView },
};
