// Printing the chapter in view: a stripped deep copy of the surface holding only that chapter.

export const PRINT_ROOT_CLASS = 'qw-print-root';

export const READER_STATE_ATTRIBUTES = [
  'data-cursor',
  'data-cursor-more',
  'data-has-cursor',
  'data-cursor-hang',
  'data-cursor-num',
  'data-highlight',
  'data-highlight-stale',
  'data-note',
  'data-note-host',
  'data-margin-mark',
  'data-margin-host',
  'data-wash',
] as const;

const PRINT_DROPPED = '.qw-handle, .qw-note-popover';

export const PRINT_LIGHT_TOKENS = [
  '--zvo-ink',
  '--zvo-ink2',
  '--zvo-accent-ink',
  '--zvo-accent-soft',
  '--zvo-paper',
  '--zvo-highlight-amber',
  '--zvo-highlight-amber-line',
  '--zvo-highlight-sage',
  '--zvo-highlight-sage-line',
  '--zvo-highlight-sky',
  '--zvo-highlight-sky-line',
  '--zvo-highlight-rose',
  '--zvo-highlight-rose-line',
  '--zvo-ostrane-words-of-christ',
] as const;

/** The live chapter with the most height visible in the window; the first wins a tie. */
export function chapterInView(doc: Document): Element | null {
  const height = doc.defaultView?.innerHeight ?? 0;
  let best: Element | null = null;
  let bestShown = -1;
  for (const c of Array.from(doc.querySelectorAll('.qw-surface .qw-chapter'))) {
    if (c.closest(`.${PRINT_ROOT_CLASS}`)) continue;
    const r = c.getBoundingClientRect();
    const shown = Math.max(0, Math.min(r.bottom, height) - Math.max(r.top, 0));
    if (shown > bestShown) {
      best = c;
      bestShown = shown;
    }
  }
  return best;
}

function lightTokens(doc: Document): [string, string][] {
  const root = doc.documentElement;
  const previous = root.getAttribute('data-mode');
  root.setAttribute('data-mode', 'light');
  const style = doc.defaultView!.getComputedStyle(root);
  const out: [string, string][] = [];
  for (const name of PRINT_LIGHT_TOKENS) {
    const v = style.getPropertyValue(name).trim();
    if (v.length > 0) out.push([name, v]);
  }
  if (previous === null) root.removeAttribute('data-mode');
  else root.setAttribute('data-mode', previous);
  return out;
}

export function preparePrint(doc: Document): Element | null {
  for (const old of Array.from(doc.querySelectorAll(`.${PRINT_ROOT_CLASS}`))) old.remove();
  const chapter = chapterInView(doc);
  if (chapter === null) return null;
  const surface = chapter.closest('.qw-surface')!;
  const route: number[] = [];
  for (let n: Element = chapter; n !== surface; n = n.parentElement!) route.unshift(Array.prototype.indexOf.call(n.parentElement!.children, n));
  const copy = surface.cloneNode(true) as Element;
  let level: Element = copy;
  for (const i of route) {
    const keep = level.children[i]!;
    for (const child of Array.from(level.childNodes)) if (child !== keep) child.remove();
    level = keep;
  }
  // What belongs to the live reading, not to the page: the selection handles and an open note.
  for (const el of Array.from(copy.querySelectorAll(PRINT_DROPPED))) el.remove();
  for (const el of [copy, ...Array.from(copy.querySelectorAll('*'))]) {
    el.removeAttribute('id');
    for (const a of READER_STATE_ATTRIBUTES) el.removeAttribute(a);
  }
  copy.removeAttribute('aria-hidden');
  copy.removeAttribute('inert');
  const root = doc.createElement('div');
  root.className = PRINT_ROOT_CLASS;
  root.setAttribute('aria-hidden', 'true');
  for (const [name, value] of lightTokens(doc)) root.style.setProperty(name, value);
  root.appendChild(copy);
  doc.body.appendChild(root);
  return level;
}
