// The Library's three tabs as the frame's overlay slots.
import type { VerseId } from '../../client';
import { useApp } from '../../shared/app-state';
import { useFrame } from '../../shared/frame-context';
import type { OverlaySlotProps } from '../../shared/seams';
import { windowStudySource } from '../window-source';
import { BookmarksScreen } from './BookmarksScreen';
import { HighlightsScreen } from './HighlightsScreen';
import { LibrarySheet, type LibraryTab } from './LibrarySheet';
import { NotesScreen } from './NotesScreen';

function Library({ tab, onClose }: { tab: LibraryTab; onClose: () => void }) {
  const { setOverlay } = useApp();
  const frame = useFrame();
  const { client, source } = windowStudySource();
  const goTo = (verseId: VerseId) => {
    onClose();
    frame.jumpToVerse(verseId, undefined, { kind: tab });
  };
  return (
    <LibrarySheet tab={tab} onSwitch={(t) => setOverlay({ kind: t })} onClose={onClose}>
      {tab === 'bookmarks' && <BookmarksScreen client={client} onGoTo={goTo} />}
      {tab === 'highlights' && <HighlightsScreen client={client} onGoTo={goTo} />}
      {tab === 'notes' && (
        <NotesScreen
          source={source}
          onNavigate={(packed) => {
            goTo(packed);
            if (packed % 1000 !== 0) frame.openVerseSheet({ verseId: packed, compose: false });
          }}
        />
      )}
    </LibrarySheet>
  );
}

export const BookmarksSlot = ({ onClose }: OverlaySlotProps) => <Library tab="bookmarks" onClose={onClose} />;
export const HighlightsSlot = ({ onClose }: OverlaySlotProps) => <Library tab="highlights" onClose={onClose} />;
export const NotesSlot = ({ onClose }: OverlaySlotProps) => <Library tab="notes" onClose={onClose} />;
