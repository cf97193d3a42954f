import type { FrameSlots } from '../frame/seams';
import { SelectionToolbarSlot, VerseSheetSlot } from './slots-sheet';

export const frameSlots: FrameSlots = {
  slots: {
    selectionToolbar: SelectionToolbarSlot,
    verseSheet: VerseSheetSlot,
  },
};
