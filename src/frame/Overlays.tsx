// The open overlay's screen and the layers that show themselves from the frame's state, in the
// order they are drawn: what opens later is drawn above what it opens over.
import { useSyncExternalStore } from 'react';
import { useAppStore } from '../shared/app-state';
import { useCard } from '../shared/frame-context';
import { useScreens } from './screens-context';

export function Overlays() {
  const screens = useScreens();
  const store = useAppStore();
  const s = useSyncExternalStore(store.subscribe, store.get);
  const { selection, verseCard } = useCard();
  const overlay = s.overlay;
  const Open = overlay.kind === 'none' || overlay.kind === 'palette' ? null : screens.overlays[overlay.kind];
  const { peek: Peek, selectionToolbar: SelectionToolbar, verseSheet: VerseSheet, shareImage: ShareImage } = screens;
  const close = () => store.setOverlay({ kind: 'none' });
  return (
    <>
      {Open !== null && <Open key={overlay.kind} overlay={overlay} onClose={close} />}
      <Peek />
      {(selection !== null || verseCard !== null) && <SelectionToolbar />}
      {s.verseSheet !== null && <VerseSheet />}
      {s.shareImage !== null && <ShareImage />}
    </>
  );
}
