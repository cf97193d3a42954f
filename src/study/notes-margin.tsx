// The notes margin as the frame mounts it, with the window's study seam: its code, and the seam's,
// load with the margin, never with the first chapter.
import { useApp } from '../shared/app-state';
import { useFrame } from '../shared/frame-context';
import { NotesRail } from './NotesRail';
import { windowStudySource } from './window-source';

export function NotesMargin() {
  const frame = useFrame();
  const { setOverlay } = useApp();
  const { client, source } = windowStudySource();
  return (
    <NotesRail
      source={source}
      client={client}
      verseId={frame.readerVerse}
      onNavigate={(v) => frame.jumpToVerse(v)}
      onOpenAll={() => setOverlay({ kind: 'notes' })}
    />
  );
}
