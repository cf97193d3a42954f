// What stands over what at the foot of the main window, shared by the chromium suite and the
// real-window suite: the boxes are read in the page, the covering is worked out here.

/**
 * Runs in the page (serialised whole, so it uses nothing from outside): the text column where the
 * reading region shows it (in the compact layout the bars lie over the region, and the text
 * between the room they publish is what shows), each control of the bars, the way-back bar and
 * each toast, as plain boxes.
 */
export function chromeBoxes() {
  const box = (name, r) => ({ name, left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  const shown = (el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
  };
  const column = document.querySelector('.qw-surface .qw-column');
  const scroller = document.querySelector('.qw-surface .qw-scroll');
  const root = document.querySelector('.qw-chrome');
  if (column === null || scroller === null || root === null) return null;
  const room = (n) => parseFloat(root.style.getPropertyValue(n)) || 0;
  const c = column.getBoundingClientRect();
  const s = scroller.getBoundingClientRect();
  const top = s.top + room('--qw-chrome-room-top');
  const bottom = s.bottom - room('--qw-chrome-room-bottom');
  const text = { name: 'the text column', left: c.left, top, right: c.right, bottom };
  const controls = Array.from(document.querySelectorAll('.qw-chrome-bar-top, .qw-chrome-bar-strip, .qw-chrome-bar-bottom'))
    .flatMap((bar) => Array.from(bar.querySelectorAll('button, [role="radio"], input, select, a[href]')))
    .filter(shown)
    .map((el) => box(`the bar's "${el.getAttribute('aria-label') ?? el.textContent.trim()}"`, el.getBoundingClientRect()));
  const pill = Array.from(document.querySelectorAll('.qw-chrome-returnpill')).filter(shown).map((p) => box('the way-back bar', p.getBoundingClientRect()));
  const toasts = Array.from(document.querySelectorAll('.qw-chrome-toasts > .zvo-toast')).filter(shown).map((t, i) => box(`toast ${i + 1}`, t.getBoundingClientRect()));
  return { text, controls, pill, toasts };
}

/** Every pair of boxes, one from each list, that cover one another by more than a pixel each way. */
export function overlaps(a, b) {
  const found = [];
  for (const x of a) {
    for (const y of b) {
      const w = Math.min(x.right, y.right) - Math.max(x.left, y.left);
      const h = Math.min(x.bottom, y.bottom) - Math.max(x.top, y.top);
      if (w > 1 && h > 1) found.push(`${x.name} covers ${y.name} by ${Math.round(w)}×${Math.round(h)}`);
    }
  }
  return found;
}

/** What the way-back bar and the toasts cover of the text, the bars and each other. */
export function coverings(boxes) {
  return [...overlaps(boxes.pill, [boxes.text, ...boxes.controls]), ...overlaps(boxes.toasts, [boxes.text, ...boxes.controls, ...boxes.pill])];
}
