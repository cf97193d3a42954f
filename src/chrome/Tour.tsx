import { useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { getCapabilities } from '../client';
import { Key } from '../help/Key';
import { Icon } from './Icon';
import { PHONE_TOUR_STEPS, TOUR_STEPS, cardPlace, stepFor, type Box } from './tour-steps';

/** A body's {bold} words and <command> chips. */
function Body({ text }: { text: string }) {
  const out: ReactNode[] = [];
  const re = /\{([^}]+)\}|<([a-zA-Z.]+)>/g;
  let last = 0;
  let m: RegExpExecArray | null;
  while ((m = re.exec(text)) !== null) {
    // A chip brings its own space, and an unbound command none, so the sentence reads on without it.
    const before = m[2] === undefined ? text.slice(last, m.index) : text.slice(last, m.index).replace(/ +$/, '');
    if (before !== '') out.push(before);
    out.push(m[1] !== undefined ? <strong key={m.index}>{m[1]}</strong> : <Key key={m.index} id={m[2] as string} />);
    last = re.lastIndex;
  }
  if (last < text.length) out.push(text.slice(last));
  return <p className="qw-chrome-tour-body">{out}</p>;
}

function measure(selector: string | undefined): Box | null {
  if (selector === undefined) return null;
  let top = Infinity;
  let left = Infinity;
  let bottom = -Infinity;
  let right = -Infinity;
  for (const el of Array.from(document.querySelectorAll(selector))) {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) continue;
    top = Math.min(top, r.top);
    left = Math.min(left, r.left);
    bottom = Math.max(bottom, r.bottom);
    right = Math.max(right, r.right);
  }
  return top === Infinity ? null : { top, left, width: right - left, height: bottom - top };
}

const px = (n: number) => `${Math.round(n)}px`;

export function Tour({ touch, phone, onClose }: { touch: boolean; phone: boolean; onClose: () => void }) {
  const steps = phone ? PHONE_TOUR_STEPS : TOUR_STEPS;
  const [index, setIndex] = useState(0);
  const [target, setTarget] = useState<Box | null>(null);
  const [anchored, setAnchored] = useState(false);
  const scrim = useRef<HTMLDivElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const step = steps[index] ?? steps[0]!;
  const shown = stepFor(step, touch, phone, getCapabilities().folderPicker);
  const last = index === steps.length - 1;

  const place = useCallback(() => {
    const box = measure(shown.selector);
    setTarget(box);
    const s = scrim.current;
    const c = card.current;
    if (s === null || c === null) return;
    if (box === null) {
      for (const p of ['--qw-tour-spot-top', '--qw-tour-spot-left', '--qw-tour-spot-w', '--qw-tour-spot-h']) s.style.removeProperty(p);
    } else {
      s.style.setProperty('--qw-tour-spot-top', px(box.top - 6));
      s.style.setProperty('--qw-tour-spot-left', px(box.left - 6));
      s.style.setProperty('--qw-tour-spot-w', px(box.width + 12));
      s.style.setProperty('--qw-tour-spot-h', px(box.height + 12));
    }
    // The card keeps the dialogs' place unless it would cover the target there; sheets never move.
    c.style.removeProperty('--qw-tour-top');
    c.style.removeProperty('--qw-tour-left');
    const moved = box === null || phone ? null : (() => {
      const r = c.getBoundingClientRect();
      return cardPlace({ top: r.top, left: r.left, width: r.width, height: r.height }, box, { width: window.innerWidth, height: window.innerHeight });
    })();
    if (moved !== null) {
      c.style.setProperty('--qw-tour-top', px(moved.top));
      c.style.setProperty('--qw-tour-left', px(moved.left));
    }
    setAnchored(moved !== null);
  }, [shown.selector, phone]);

  useLayoutEffect(() => {
    place();
    card.current?.focus();
    window.addEventListener('resize', place);
    return () => window.removeEventListener('resize', place);
  }, [place, index]);

  const next = () => (last ? onClose() : setIndex((i) => i + 1));
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    } else if (e.key === 'ArrowRight' && !last) {
      e.preventDefault();
      setIndex((i) => i + 1);
    } else if (e.key === 'ArrowLeft' && index > 0) {
      e.preventDefault();
      setIndex((i) => i - 1);
    }
  };

  return (
    <div
      ref={scrim}
      className="zvo-scrim qw-chrome-tour-scrim"
      data-spot={target === null ? undefined : 'true'}
      data-phone={phone ? 'true' : undefined}
      // A press outside the card does nothing, and leaves the focus on the card.
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) e.preventDefault();
      }}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) e.preventDefault();
      }}
    >
      {target !== null && <div className="qw-chrome-tour-ring" aria-hidden="true" />}
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-label="Tour"
        tabIndex={-1}
        className="zvo-modal qw-chrome-tour"
        data-anchored={anchored ? 'true' : undefined}
        data-sheet={phone ? 'true' : undefined}
        onKeyDown={onKeyDown}
      >
        <div className="qw-chrome-tour-top">
          <span className="qw-chrome-tour-count" aria-live="polite">
            {index + 1} of {steps.length}
          </span>
          <button type="button" className="zvo-iconbtn" aria-label="Close the tour" title="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </div>
        <h2 className="qw-chrome-tour-title">{shown.title}</h2>
        <Body text={shown.body} />
        <div className="qw-chrome-tour-dots" aria-hidden="true">
          {steps.map((_, i) => (
            <span key={i} className="qw-chrome-tour-dot" data-current={i === index ? 'true' : undefined} />
          ))}
        </div>
        <div className="qw-chrome-tour-actions">
          {index === 0 ? (
            <button type="button" className="zvo-btn zvo-btn-ghost" onClick={onClose}>
              Skip
            </button>
          ) : (
            <button type="button" className="zvo-btn zvo-btn-ghost" onClick={() => setIndex((i) => i - 1)}>
              Back
            </button>
          )}
          <button type="button" className="zvo-btn zvo-btn-primary" onClick={next}>
            {last ? 'Start reading' : 'Next'}
          </button>
        </div>
      </div>
    </div>
  );
}
