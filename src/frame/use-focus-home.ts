// Whenever the reader is the view with nothing over it and the focus has fallen to the page
// itself (a dialog or the palette went, Focus mode ended, another view gave way), the keyboard
// returns to the reader's text: the reading keys work at once.
import { useEffect, type RefObject } from 'react';
import type { AppStore } from '../shared/app-store';
import { dialogUp } from './use-modal-focus';

const READER_BOX = '.qw-chrome-reader .qw-scroll';

export function useFocusHome(store: AppStore, mainRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const unsubscribe = store.subscribe(() => {
      clearTimeout(timer);
      // After the change is drawn and a closing dialog has handed the focus back where it could.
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
