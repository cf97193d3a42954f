// When a dialog or the palette goes and nothing took the focus back, the keyboard returns to the
// reader's text, never to the page itself: the reading keys work at once.
import { useEffect, type RefObject } from 'react';
import type { AppStore } from './app-store';
import { dialogUp } from './use-modal-focus';

const READER_BOX = '.qw-chrome-reader .qw-scroll';

export function useFocusHome(store: AppStore, mainRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    let up = dialogUp(store.get());
    let timer: ReturnType<typeof setTimeout> | undefined;
    const unsubscribe = store.subscribe(() => {
      const s = store.get();
      const was = up;
      up = dialogUp(s);
      if (!was || up) return;
      clearTimeout(timer);
      // After the dialog's own hand-back, which may still name a control outside it.
      timer = setTimeout(() => {
        const now = store.get();
        if (dialogUp(now) || now.view !== 'reader') return;
        const active = document.activeElement;
        if (active !== null && active !== document.body) return;
        mainRef.current?.querySelector<HTMLElement>(READER_BOX)?.focus({ preventScroll: true });
      }, 0);
    });
    return () => {
      clearTimeout(timer);
      unsubscribe();
    };
  }, [store, mainRef]);
}
