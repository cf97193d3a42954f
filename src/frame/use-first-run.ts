// The first-launch decision and the tour: a fresh store with no reading place shows the tour
// once; closing it, however it is closed, writes "dismissed".
import { useEffect, useRef, useSyncExternalStore } from 'react';
import type { AppStore } from '../shared/app-store';
import type { Prefs } from '../shared/prefs';
import type { FrameReaderSource } from '../shared/seams';

export interface FirstRunInputs {
  isMain: boolean;
  store: AppStore;
  loaded: boolean;
  freshStore: boolean;
  firstRun: Prefs['app.firstRunStrip'];
  setFirstRun: (value: 'show' | 'dismissed') => void;
  source: FrameReaderSource;
}

export function useFirstRun({ isMain, store, loaded, freshStore, firstRun, setFirstRun, source }: FirstRunInputs): void {
  const decided = useRef(false);
  useEffect(() => {
    if (!isMain || !loaded || decided.current || firstRun !== 'undecided') return;
    decided.current = true;
    if (!freshStore) return setFirstRun('dismissed');
    if (source.getPosition === undefined) return setFirstRun('show');
    source.getPosition('reader').then(
      (p) => setFirstRun(p !== null && p !== undefined ? 'dismissed' : 'show'),
      () => undefined,
    );
  }, [isMain, loaded, firstRun, freshStore, setFirstRun, source]);

  const overlay = useSyncExternalStore(store.subscribe, () => store.get().overlay);
  const opened = useRef(false);
  useEffect(() => {
    if (!isMain || opened.current || firstRun !== 'show' || overlay.kind !== 'none') return;
    opened.current = true;
    store.setOverlay({ kind: 'tour' });
  }, [isMain, firstRun, overlay.kind, store]);

  const before = useRef(overlay);
  useEffect(() => {
    const was = before.current;
    before.current = overlay;
    if (was.kind === 'tour' && overlay.kind !== 'tour') setFirstRun('dismissed');
  }, [overlay, setFirstRun]);
}
