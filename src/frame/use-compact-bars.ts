// The compact layout's bars: they lie over the reading region and publish the room they take,
// and on a phone they slide away after a finger scroll down and come back after a little up.
import { useEffect, useLayoutEffect, useRef, type RefObject } from 'react';

export interface CompactBarRefs {
  rootRef: RefObject<HTMLDivElement | null>;
  topBarRef: RefObject<HTMLDivElement | null>;
  bottomBarRef: RefObject<HTMLDivElement | null>;
  /** What stands on the foot bar: the way-back bar and the toasts. */
  dockRef: RefObject<HTMLElement | null>;
}

/** Publishes the bars' room on the root while they lie over the text; measured again when any of `remeasureOn` changes. */
export function useBarsRoom(barsOver: boolean, { rootRef, topBarRef, bottomBarRef, dockRef }: CompactBarRefs, remeasureOn: readonly unknown[]): void {
  const footRoom = useRef<number | null>(null);
  useLayoutEffect(() => {
    const root = rootRef.current;
    if (root === null) return;
    const names = ['--qw-chrome-room-top', '--qw-chrome-room-bottom', '--qw-chrome-foot'];
    if (!barsOver) {
      for (const n of names) root.style.removeProperty(n);
      return;
    }
    const measure = () => {
      // Every read before the first write: a read after a write would lay the page out again.
      const top = topBarRef.current?.getBoundingClientRect().height;
      const bottom = bottomBarRef.current?.getBoundingClientRect().height;
      const docked = dockRef.current?.getBoundingClientRect().height ?? 0;
      // A bar that is not drawn keeps the room it had.
      if (top !== undefined) root.style.setProperty('--qw-chrome-room-top', `${Math.round(top)}px`);
      if (bottom !== undefined) footRoom.current = Math.round(bottom);
      if (footRoom.current === null) return;
      // The way-back bar and the toasts stand on the thumb bar here, so the room below the text holds them all.
      root.style.setProperty('--qw-chrome-room-bottom', `${footRoom.current + Math.round(docked)}px`);
      root.style.setProperty('--qw-chrome-foot', `${footRoom.current}px`);
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    if (topBarRef.current !== null) observer.observe(topBarRef.current);
    if (bottomBarRef.current !== null) observer.observe(bottomBarRef.current);
    if (dockRef.current !== null) observer.observe(dockRef.current);
    return () => observer.disconnect();
  }, [barsOver, rootRef, topBarRef, bottomBarRef, dockRef, ...remeasureOn]);
}

export const BARS_AWAY_AFTER_PX = 24;
export const BARS_BACK_AFTER_PX = 12;
export const SCROLL_REST_MS = 180;

/** The phone bars slide away after a finger scroll down and come back after a little up or at the top. */
export function useBarsSlide(enabled: boolean, setAway: (away: boolean) => void): void {
  useEffect(() => {
    if (!enabled) return;
    let touching = false;
    let gesture = false;
    let rest: ReturnType<typeof setTimeout> | undefined;
    let lastTop: number | null = null;
    let travelled = 0;
    const onTouchStart = () => {
      touching = true;
      gesture = true;
    };
    const onTouchEnd = () => {
      touching = false;
    };
    const onScroll = (e: Event) => {
      const box = e.target;
      if (!(box instanceof Element) || !box.classList.contains('qw-scroll')) return;
      const top = box.scrollTop;
      const before = lastTop ?? top;
      lastTop = top;
      clearTimeout(rest);
      rest = setTimeout(() => {
        if (!touching) gesture = false;
        travelled = 0;
      }, SCROLL_REST_MS);
      if (top <= 0) {
        setAway(false);
        travelled = 0;
        return;
      }
      if (!gesture) return;
      const dy = top - before;
      travelled = Math.sign(dy) === Math.sign(travelled) || travelled === 0 ? travelled + dy : dy;
      if (travelled >= BARS_AWAY_AFTER_PX) setAway(true);
      else if (travelled <= -BARS_BACK_AFTER_PX) setAway(false);
    };
    document.addEventListener('touchstart', onTouchStart, { capture: true, passive: true });
    document.addEventListener('touchend', onTouchEnd, { capture: true, passive: true });
    document.addEventListener('touchcancel', onTouchEnd, { capture: true, passive: true });
    document.addEventListener('scroll', onScroll, { capture: true, passive: true });
    return () => {
      clearTimeout(rest);
      document.removeEventListener('touchstart', onTouchStart, true);
      document.removeEventListener('touchend', onTouchEnd, true);
      document.removeEventListener('touchcancel', onTouchEnd, true);
      document.removeEventListener('scroll', onScroll, true);
    };
  }, [enabled, setAway]);
}

