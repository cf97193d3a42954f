import type { FrameSlots } from '../frame/seams';
import { BookmarksSlot, HighlightsSlot, NotesSlot } from './library/slots';
import { PeekSlot } from './peek-host';
import { NotesMarginSlot, SelectionToolbarSlot, VerseSheetSlot } from './slots-sheet';

export const frameSlots: FrameSlots = {
  notesMargin: NotesMarginSlot,
  slots: {
    bookmarks: BookmarksSlot,
    highlights: HighlightsSlot,
    notes: NotesSlot,
    peek: PeekSlot,
    selectionToolbar: SelectionToolbarSlot,
    verseSheet: VerseSheetSlot,
  },
};
