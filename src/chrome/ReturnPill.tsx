import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { awayAfter, keyDistance, travel, wheelDistance } from './way-back';

export interface ReturnPillProps {
  label: string;
  onReturn: () => void;
  next?: string | null;
  onNext?: () => void;
}

const MAIN = '.qw-chrome-main';
const COLUMN = '.qw-surface .qw-column';
/** Space kept between the floating bar and the region's edge, and between it and the column. */
export const FLOAT_GAP = 16;

/** The bar floats in the margin only when its one-row width fits there with room to spare each side. */
export function floatsBeside(natural: number, margin: number): boolean {
  return natural > 0 && margin >= natural + 2 * FLOAT_GAP;
}

function inside(target: EventTarget | null, selector: string): boolean {
  return target instanceof Element && target.closest(selector) !== null;
}

export function ReturnPill({ label, onReturn, next = null, onNext }: ReturnPillProps) {
  const [away, setAway] = useState(false);
  const [dismissed, setDismissed] = useState(false);
  const bar = useRef<HTMLDivElement>(null);
  const travelled = useRef(0);
  const awayNow = useRef(false);

  // Placed again whenever the region or the column changes width, in the next frame: placing it
  // changes the height of the region it watches, which a resize callback must not do itself.
  useLayoutEffect(() => {
    const el = bar.current;
    const main = document.querySelector(MAIN);
    if (el === null || main === null) return;
    const place = () => {
      const column = main.querySelector(COLUMN);
      // Measured on a hidden copy beside it: the bar itself, taken out of the flow for a moment,
      // would give the text its room, and a text scrolled to its end would move.
      const copy = el.cloneNode(true) as HTMLElement;
      copy.setAttribute('data-measuring', '');
      copy.setAttribute('aria-hidden', 'true');
      copy.removeAttribute('data-float');
      el.after(copy);
      const natural = copy.offsetWidth;
      copy.remove();
      const margin = column === null ? 0 : column.getBoundingClientRect().left - main.getBoundingClientRect().left;
      const floats = floatsBeside(natural, margin) ? 'true' : 'false';
      if (el.getAttribute('data-float') !== floats) el.setAttribute('data-float', floats);
    };
    place();
    if (typeof ResizeObserver === 'undefined') return;
    let frame = 0;
    // Only a change of width moves the margin; a chapter going into the band changes the column's
    // height alone, and the bar is not measured again for it.
    const widths = new WeakMap<Element, number>();
    const observer = new ResizeObserver((entries) => {
      let wider = false;
      for (const e of entries) {
        if (widths.get(e.target) === e.contentRect.width) continue;
        widths.set(e.target, e.contentRect.width);
        wider = true;
      }
      if (wider && frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          place();
        });
    });
    observer.observe(main);
    const column = main.querySelector(COLUMN);
    if (column !== null) observer.observe(column);
    return () => {
      cancelAnimationFrame(frame);
      observer.disconnect();
    };
  }, [label, next]);

  useEffect(() => {
    const move = (dy: number) => {
      travelled.current = travel(travelled.current, dy);
      const nowAway = awayAfter(travelled.current, awayNow.current);
      if (nowAway !== awayNow.current) {
        awayNow.current = nowAway;
        setAway(nowAway);
      }
    };
    const onWheel = (e: WheelEvent) => {
      if (!inside(e.target, MAIN)) return;
      if (bar.current !== null && e.target instanceof Node && bar.current.contains(e.target)) return;
      move(wheelDistance(e.deltaY, e.deltaMode));
    };
    let lastY: number | null = null;
    const onTouchStart = (e: TouchEvent) => {
      const t = e.touches[0];
      lastY = t !== undefined && inside(e.target, MAIN) ? t.clientY : null;
    };
    const onTouchMove = (e: TouchEvent) => {
      const t = e.touches[0];
      if (lastY === null || t === undefined) return;
      move(lastY - t.clientY);
      lastY = t.clientY;
    };
    const onTouchEnd = () => {
      lastY = null;
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.target !== document.body && !inside(e.target, MAIN)) return;
      const dy = keyDistance(e.key, e.shiftKey);
      if (dy !== 0) move(dy);
    };
    const passive = { capture: true, passive: true } as const;
    document.addEventListener('wheel', onWheel, passive);
    document.addEventListener('touchstart', onTouchStart, passive);
    document.addEventListener('touchmove', onTouchMove, passive);
    document.addEventListener('touchend', onTouchEnd, passive);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('wheel', onWheel, passive);
      document.removeEventListener('touchstart', onTouchStart, passive);
      document.removeEventListener('touchmove', onTouchMove, passive);
      document.removeEventListener('touchend', onTouchEnd, passive);
      document.removeEventListener('keydown', onKey, true);
    };
  }, []);

  if (dismissed) return null;
  const showAgain = () => {
    travelled.current = 0;
    awayNow.current = false;
    setAway(false);
  };
  return (
    <div ref={bar} role="group" aria-label="Way back" className="qw-chrome-returnpill" data-away={away ? 'true' : 'false'}>
      <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-returnpill-back" onClick={onReturn}>
        ← Back to {label}
      </button>
      {next !== null && onNext !== undefined && (
        <button
          type="button"
          className="zvo-btn zvo-btn-ghost qw-chrome-returnpill-next"
          aria-label={`Next citation, ${next}`}
          onClick={() => {
            showAgain();
            onNext();
          }}
        >
          Next →
        </button>
      )}
      <button
        type="button"
        className="zvo-iconbtn qw-chrome-returnpill-hide"
        aria-label="Hide the way back"
        title="Hide the way back"
        onClick={() => setDismissed(true)}
      >
        ×
      </button>
    </div>
  );
}
