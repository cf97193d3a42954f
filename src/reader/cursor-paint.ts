// The verse cursor's paint: attribute passes over the runs, never a render of scripture.
import type { VerseId } from '../client/records';
import { chapterAt, seqOfVerse, type Spine } from './spine';

const CURSOR_MARKS = '[data-cursor], [data-cursor-more], [data-has-cursor], [data-cursor-hang], [data-cursor-num]';

/** Paints the cursor over `range` (or clears it); answers the cursor's first run, named for assistive technology. */
export function paintCursor(column: ParentNode, range: [VerseId, VerseId] | null, spine: Spine | null): HTMLElement | null {
  for (const el of Array.from(column.querySelectorAll(CURSOR_MARKS))) {
    el.removeAttribute('data-cursor');
    el.removeAttribute('data-cursor-more');
    el.removeAttribute('data-has-cursor');
    el.removeAttribute('data-cursor-hang');
    el.removeAttribute('data-cursor-num');
    if (el.classList.contains('qw-v')) {
      el.removeAttribute('aria-current');
      el.removeAttribute('tabindex');
      el.removeAttribute('aria-label');
      el.removeAttribute('role');
    }
  }
  if (!range) return null;
  let first: HTMLElement | null = null;
  // The bar stands once, at the first words: every later run (the next line of a poem, the
  // text after a note marker) carries the wash alone.
  let barred = false;
  for (const run of Array.from(column.querySelectorAll<HTMLElement>('.qw-v'))) {
    const v = Number(run.getAttribute('data-v'));
    if (v < range[0] || v > range[1]) continue;
    run.setAttribute('data-cursor', 'true');
    if (barred) run.setAttribute('data-cursor-more', 'true');
    else barred = run.textContent !== '';
    const p = run.closest('p');
    p?.setAttribute('data-has-cursor', 'true');
    if (p?.matches('.qw-poet-1, .qw-poet-2')) run.setAttribute('data-cursor-hang', 'true');
    const num = run.previousElementSibling;
    if (num?.classList.contains('qw-vn')) num.setAttribute('data-cursor-num', 'true');
    first ??= run;
  }
  if (!first || !spine) return null;
  let book: string;
  let chapter: number;
  try {
    const at = chapterAt(spine, seqOfVerse(spine, range[0]));
    book = at.book.refName;
    chapter = at.chapter;
  } catch {
    // a cursor outside the spine names nothing
    return null;
  }
  const a = range[0] % 1000;
  const b = range[1] % 1000;
  let name = a === b ? `${book} ${chapter}, verse ${a}` : `${book} ${chapter}, verses ${a} to ${b}`;
  const desc = first.getAttribute('aria-description');
  if (desc) name += `. ${desc}`;
  first.setAttribute('aria-current', 'true');
  first.setAttribute('tabindex', '0');
  // A plain span may not carry a name; as a group it keeps its words readable inside.
  first.setAttribute('role', 'group');
  first.setAttribute('aria-label', name);
  return first;
}
