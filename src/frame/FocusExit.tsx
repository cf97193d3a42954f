import { useEffect, useState, type RefObject } from 'react';

export const FOCUS_PILL_LINGER_MS = 3000;

/** The "Exit Focus" pill: always focusable, shown at entry and after a movement, a key or an upward scroll. */
export function FocusExit({ onExit, rootRef }: { onExit: () => void; rootRef: RefObject<HTMLElement | null> }) {
  const [shownAt, setShownAt] = useState(() => Date.now());
  const [shown, setShown] = useState(true);

  useEffect(() => {
    if (!shown) return;
    const timer = setTimeout(() => setShown(false), FOCUS_PILL_LINGER_MS);
    return () => clearTimeout(timer);
  }, [shown, shownAt]);

  useEffect(() => {
    const wake = () => {
      setShown(true);
      setShownAt(Date.now());
    };
    const root = rootRef.current;
    let lastTop = new Map<EventTarget, number>();
    const onScroll = (e: Event) => {
      const t = e.target;
      if (!(t instanceof Element) || root === null || !root.contains(t) || t.closest('.qw-chrome-main') === null) return;
      const before = lastTop.get(t) ?? t.scrollTop;
      lastTop.set(t, t.scrollTop);
      if (t.scrollTop < before) wake();
    };
    window.addEventListener('mousemove', wake);
    window.addEventListener('keydown', wake);
    document.addEventListener('scroll', onScroll, true);
    return () => {
      window.removeEventListener('mousemove', wake);
      window.removeEventListener('keydown', wake);
      document.removeEventListener('scroll', onScroll, true);
      lastTop = new Map();
    };
  }, [rootRef]);

  return (
    <button type="button" className="zvo-btn qw-chrome-focus-exit" data-shown={shown ? 'true' : 'false'} onClick={onExit} onFocus={() => setShown(true)}>
      Exit Focus
    </button>
  );
}
