// Whenever the reader is the view with nothing over it and the focus has fallen to the page
// itself (a dialog or the palette went, Focus mode ended, another view gave way, or what held the
// focus was taken away or hidden), the keyboard returns to the reader's text: the reading keys work at once.
import { useEffect, type RefObject } from 'react';
import type { AppStore } from '../shared/app-store';
import { dialogUp } from './use-modal-focus';

const READER_BOX = '.qw-chrome-reader .qw-scroll';
const FOCUSABLE = 'a[href], area[href], button, input, select, textarea, summary, iframe, [contenteditable], [tabindex]';

// Whether the element that lost the focus could still hold it: still there, shown, enabled and
// focusable (a verse whose cursor went is no longer).
function couldHold(el: Element): boolean {
  if (!el.isConnected || (typeof el.checkVisibility === 'function' && !el.checkVisibility())) return false;
  if (el.closest('[inert]') !== null || (el as HTMLButtonElement).disabled === true) return false;
  return el.matches(FOCUSABLE);
}

export function useFocusHome(store: AppStore, mainRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The change's frames and the lost focus's frames apart: one must not cancel the other.
    let frame = 0;
    let lostFrame = 0;
    const home = () => {
      const now = store.get();
      if (dialogUp(now) || now.view !== 'reader') return;
      const active = document.activeElement;
      if (active !== null && active !== document.body) return;
      const box = mainRef.current?.querySelector<HTMLElement>(READER_BOX);
      if (box == null) return;
      // Given back, not moved there by the keyboard: no ring, as at the start.
      box.setAttribute('data-quiet-focus', 'true');
      box.focus({ preventScroll: true });
    };
    const later = () => {
      clearTimeout(timer);
      cancelAnimationFrame(frame);
      // After the change is drawn and a closing dialog has handed the focus back where it could;
      // and once more after the frames that follow, where the reader may lay its text out again
      // for the room it was given and take away the verse that held the focus.
      timer = setTimeout(home, 0);
      frame = requestAnimationFrame(() => {
        frame = requestAnimationFrame(home);
      });
    };
    const unsubscribe = store.subscribe(later);
    // Focus leaving for nothing because its element went, was hidden or can no longer hold it is
    // looked at once it has settled; a press on the page's own background, or a blur asked for, leaves it there.
    let lost: Element | null = null;
    const homeIfTaken = () => {
      const gone = lost !== null && !couldHold(lost);
      lost = null;
      if (gone) home();
    };
    const onFocusOut = (e: FocusEvent) => {
      if (e.relatedTarget !== null || !(e.target instanceof Element)) return;
      lost = e.target;
      cancelAnimationFrame(lostFrame);
      lostFrame = requestAnimationFrame(() => {
        lostFrame = requestAnimationFrame(homeIfTaken);
      });
    };
    document.addEventListener('focusout', onFocusOut);
    return () => {
      clearTimeout(timer);
      cancelAnimationFrame(frame);
      cancelAnimationFrame(lostFrame);
      unsubscribe();
      document.removeEventListener('focusout', onFocusOut);
    };
  }, [store, mainRef]);
}
