// The small card offered over a selection or a tapped verse.
import { useEffect, useLayoutEffect, useRef } from 'react';
import { Icon } from '../chrome/Icon';
import { HighlightPalette } from './HighlightPalette';
import { EDGE, placeToolbar, SIDE_GAP, toolbarColumns, type Box } from './toolbar-place';

export interface SelectionToolbarProps {
  rect: Box;
  current: string | null;
  onPick: (key: string) => void;
  onClear: () => void;
  onCopy?: () => void;
  onShare?: () => void;
  onShareImage?: () => void;
  onNote?: () => void;
  onBookmark?: () => void;
  bookmarked?: boolean | null;
  reference?: string | null;
  note?: string | null;
  last?: string;
  onHighlight?: () => void;
  presentation?: 'popover' | 'sheet';
  covered?: boolean;
  onDismiss: () => void;
}

const SCROLLER = '.qw-surface .qw-scroll';
const CELLS = '.zvo-btn, .qw-chrome-highlights';
const COLUMN = '.qw-surface .qw-column';

function ceilingOf(): number {
  const bar = document.querySelector('.zvo-appbar');
  if (bar === null) return 0;
  const r = bar.getBoundingClientRect();
  return r.height > 0 ? r.bottom : 0;
}

/** Whether the selection starts in the first line of a paragraph just under a heading or a cross-reference line. */
function startsUnderHeading(rect: Box): boolean {
  const sel = window.getSelection?.();
  let node: Node | null = sel !== null && sel !== undefined && sel.rangeCount > 0 ? sel.getRangeAt(0).startContainer : null;
  if (node === null) node = document.elementFromPoint?.(rect.left + 1, rect.top + 1) ?? null;
  const el = node instanceof Element ? node : (node?.parentElement ?? null);
  const para = el?.closest('p, .qw-p, [data-block]') ?? null;
  if (para === null) return false;
  const prev = para.previousElementSibling;
  if (prev === null || !(/^H[1-6]$/.test(prev.tagName) || prev.classList.contains('qw-cross'))) return false;
  const lineHeight = parseFloat(getComputedStyle(para).lineHeight) || 24;
  return rect.top - para.getBoundingClientRect().top < lineHeight;
}

export function SelectionToolbar(props: SelectionToolbarProps) {
  const { rect, current, presentation = 'popover', covered = false, onDismiss } = props;
  const card = useRef<HTMLDivElement>(null);
  const dismissRef = useRef(onDismiss);
  dismissRef.current = onDismiss;
  const coveredRef = useRef(covered);
  coveredRef.current = covered;
  const sheet = presentation === 'sheet';

  // Escape on the document puts the card away unless someone else took the key.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      // A dialog over the reader owns the key.
      if (e.key !== 'Escape' || e.defaultPrevented || coveredRef.current) return;
      dismissRef.current();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, []);

  // What the card holds: a control that comes or goes (Remove highlight once the mark is read) changes its natural width.
  const held = [current !== null, props.note ?? '', props.bookmarked ?? null, props.onHighlight !== undefined, props.onCopy !== undefined, props.onShareImage !== undefined, props.onNote !== undefined, props.onBookmark !== undefined].join('|');
  // Placement: layout is read once per frame and only custom properties and attributes are written.
  useLayoutEffect(() => {
    const el = card.current;
    if (el === null || sheet) return;
    const scroller = document.querySelector<HTMLElement>(SCROLLER);
    const column = document.querySelector<HTMLElement>(COLUMN);
    const scrollAt = scroller?.scrollTop ?? 0;
    const columnAt = column?.getBoundingClientRect() ?? null;
    const headingAbove = startsUnderHeading(rect);
    el.removeAttribute('data-columns');
    el.setAttribute('data-measuring', 'true');
    const natural = el.scrollWidth;
    // The widest control on one row: the cell every control gets once the card wraps.
    const cell = Math.max(0, ...Array.from(el.children, (c) => (c.matches(CELLS) ? (c as HTMLElement).offsetWidth : 0)));
    el.removeAttribute('data-measuring');
    let frame = 0;
    const place = () => {
      frame = 0;
      const colBox = column?.getBoundingClientRect() ?? null;
      const sBox = scroller?.getBoundingClientRect() ?? null;
      const p = placeToolbar({
        rect,
        shift: (scroller?.scrollTop ?? 0) - scrollAt,
        drift: colBox !== null && columnAt !== null ? colBox.left - columnAt.left : 0,
        ceiling: ceilingOf(),
        windowWidth: window.innerWidth,
        windowHeight: window.innerHeight,
        scroller: scroller !== null && sBox !== null ? { left: sBox.left, clientWidth: scroller.clientWidth } : null,
        columnRight: colBox?.right ?? null,
        natural,
        cardHeight: el.offsetHeight || null,
        cardWidth: el.offsetWidth || null,
        headingAbove,
      });
      if (p.offscreen) {
        el.setAttribute('data-offscreen', 'true');
        return;
      }
      el.removeAttribute('data-offscreen');
      el.style.setProperty('--qw-chrome-toolbar-top', `${Math.round(p.top)}px`);
      el.style.setProperty('--qw-chrome-toolbar-left', `${Math.round(p.left)}px`);
      if (p.max === null) el.style.removeProperty('--qw-chrome-toolbar-max');
      else el.style.setProperty('--qw-chrome-toolbar-max', `${p.max}px`);
      if (p.side === 'margin') el.setAttribute('data-side', 'margin');
      else el.removeAttribute('data-side');
      const columns = toolbarColumns(natural, p.max ?? window.innerWidth - 2 * EDGE, cell);
      if (columns === null) el.removeAttribute('data-columns');
      else el.setAttribute('data-columns', String(columns));
    };
    place();
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(place);
    };
    scroller?.addEventListener('scroll', schedule, { passive: true });
    const onResize = () => dismissRef.current();
    window.addEventListener('resize', onResize);
    let width: number | null = null;
    // Put away in the next frame, not while sizes are delivered: the commit it causes would
    // change what this and other observers watch within the same delivery.
    let leaving = 0;
    const observer =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver((entries) => {
            for (const entry of entries) {
              if (entry.target === column) {
                const w = entry.contentRect.width;
                // The lines re-wrapped: the box no longer holds the selection.
                if (width !== null && Math.abs(w - width) > 0.5) {
                  if (leaving === 0) leaving = requestAnimationFrame(() => dismissRef.current());
                  return;
                }
                width = w;
              }
            }
            schedule();
          });
    if (scroller !== null) observer?.observe(scroller);
    if (column !== null) observer?.observe(column);
    // The card wraps to the width it was given: placed again once its height is known.
    observer?.observe(el);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      if (leaving !== 0) cancelAnimationFrame(leaving);
      scroller?.removeEventListener('scroll', schedule);
      window.removeEventListener('resize', onResize);
      observer?.disconnect();
    };
  }, [rect, sheet, held]);

  // The sheet publishes its height so the toasts stand above it, and keeps its selection in sight.
  useLayoutEffect(() => {
    const el = card.current;
    if (el === null || !sheet) return;
    const root = document.documentElement;
    const publish = () => root.style.setProperty('--qw-chrome-sheet-height', `${Math.round(el.getBoundingClientRect().height)}px`);
    publish();
    const scroller = document.querySelector<HTMLElement>(SCROLLER);
    const ceiling = ceilingOf();
    const sheetHeight = el.getBoundingClientRect().height;
    const overlap = rect.top + rect.height + SIDE_GAP - (window.innerHeight - sheetHeight);
    if (scroller !== null && overlap > 0) scroller.scrollTop += Math.max(0, Math.min(overlap, rect.top - ceiling));
    const startAt = scroller?.scrollTop ?? 0;
    let frame = 0;
    const check = () => {
      frame = 0;
      const top = rect.top - ((scroller?.scrollTop ?? 0) - startAt);
      const sheetTop = window.innerHeight - el.getBoundingClientRect().height;
      if (top + rect.height < ceilingOf() || top > sheetTop) dismissRef.current();
    };
    const onScroll = () => {
      if (frame === 0) frame = requestAnimationFrame(check);
    };
    scroller?.addEventListener('scroll', onScroll, { passive: true });
    // Published again in the frame after a resize is reported, never while sizes are delivered.
    let again = 0;
    const observer =
      typeof ResizeObserver === 'undefined'
        ? null
        : new ResizeObserver(() => {
            if (again === 0)
              again = requestAnimationFrame(() => {
                again = 0;
                publish();
              });
          });
    observer?.observe(el);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      if (again !== 0) cancelAnimationFrame(again);
      scroller?.removeEventListener('scroll', onScroll);
      observer?.disconnect();
      root.style.removeProperty('--qw-chrome-sheet-height');
    };
  }, [rect, sheet]);

  const bookmarked = props.bookmarked ?? null;
  return (
    <div
      ref={card}
      role="toolbar"
      aria-label="Selection actions"
      className="qw-chrome-selection-toolbar"
      data-presentation={presentation}
      data-covered={covered ? 'true' : undefined}
      aria-hidden={covered ? true : undefined}
      inert={covered ? true : undefined}
      onMouseDown={(e) => e.preventDefault()}
    >
      {sheet && (
        <div className="qw-chrome-selection-head">
          <span className="qw-chrome-selection-ref">{props.reference ?? 'Selection'}</span>
          <button type="button" className="zvo-iconbtn qw-chrome-selection-close" aria-label="Close" title="Close" onClick={onDismiss}>
            <Icon name="close" />
          </button>
        </div>
      )}
      {props.note !== null && props.note !== undefined && (
        <p className="qw-chrome-selection-note">
          <span className="qw-chrome-selection-note-label">Your note</span> {props.note}
        </p>
      )}
      {props.last !== undefined && props.onHighlight !== undefined && (
        <button type="button" className="zvo-btn qw-chrome-highlight-now" data-color-key={props.last} aria-label={`Highlight, ${props.last}`} onClick={props.onHighlight}>
          <span className="qw-chrome-highlight-now-dot" aria-hidden="true" />
          Highlight
        </button>
      )}
      <HighlightPalette current={current} onPick={props.onPick} offerClear={false} />
      {props.onCopy !== undefined && (
        <button type="button" className="zvo-btn zvo-btn-ghost" onClick={props.onCopy}>
          Copy with reference
        </button>
      )}
      {props.onShare !== undefined && (
        <button type="button" className="zvo-btn zvo-btn-ghost" onClick={props.onShare}>
          Share…
        </button>
      )}
      {props.onShareImage !== undefined && (
        <button type="button" className="zvo-btn zvo-btn-ghost" onClick={props.onShareImage}>
          Share as image…
        </button>
      )}
      {props.onNote !== undefined && (
        <button type="button" className="zvo-btn zvo-btn-ghost" onClick={props.onNote}>
          Note
        </button>
      )}
      {props.onBookmark !== undefined && (
        <button
          type="button"
          className="zvo-btn zvo-btn-ghost"
          aria-pressed={bookmarked === null ? undefined : bookmarked}
          aria-label={bookmarked === true ? 'Bookmark' : undefined}
          onClick={props.onBookmark}
        >
          {bookmarked === true ? 'Bookmarked ✓' : 'Bookmark'}
        </button>
      )}
      {current !== null ? (
        <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-swatch-clear" onClick={props.onClear}>
          Remove highlight
        </button>
      ) : (
        sheet && (
          <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-swatch-clear" disabled aria-hidden="true" tabIndex={-1} data-vacant="true">
            Remove highlight
          </button>
        )
      )}
    </div>
  );
}

