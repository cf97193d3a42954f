import type { VerseId } from '../client/records';
import type { OutlineEntryView } from './source';

export interface OutlineNode {
  entry: OutlineEntryView;
  children: OutlineNode[];
}

/** Each entry's parent is the nearest earlier entry with a smaller level; a tree for any list. */
export function buildTree(entries: readonly OutlineEntryView[]): OutlineNode[] {
  const roots: OutlineNode[] = [];
  const stack: OutlineNode[] = [];
  for (const entry of entries) {
    const node: OutlineNode = { entry, children: [] };
    while (stack.length > 0 && stack[stack.length - 1]!.entry.level >= entry.level) stack.pop();
    if (stack.length === 0) roots.push(node);
    else stack[stack.length - 1]!.children.push(node);
    stack.push(node);
  }
  return roots;
}

export function covers(e: OutlineEntryView, verse: VerseId): boolean {
  if (e.startVerseId === null) return false;
  const end = e.endVerseId ?? e.startVerseId;
  return e.startVerseId <= verse && verse <= end;
}

/** The deepest entry covering the verse; the first among equals. */
export function currentEntry(entries: readonly OutlineEntryView[], verse: VerseId | null): OutlineEntryView | null {
  if (verse === null) return null;
  let best: OutlineEntryView | null = null;
  for (const e of entries) if (covers(e, verse) && (best === null || e.level > best.level)) best = e;
  return best;
}

/** Walking back from the entry, each shallower than the last taken; outermost first. */
export function ancestorsOf(entries: readonly OutlineEntryView[], entry: OutlineEntryView): OutlineEntryView[] {
  const i = entries.indexOf(entry);
  const out: OutlineEntryView[] = [];
  let level = entry.level;
  for (let k = i - 1; k >= 0; k--) {
    const e = entries[k]!;
    if (e.level < level) {
      out.unshift(e);
      level = e.level;
    }
  }
  return out;
}
