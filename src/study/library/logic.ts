// The Library's pure rules: write arguments, filters and groupings.
import type { Bookmark, BookmarkGroup, HighlightEntry, MoveBookmarkArgs, NoteEntry, SetGroupMemberArgs } from '../../client';
import { displayable, noteText } from '../notes';
import { colourName, PALETTE_KEYS } from '../palette';

export const NO_REFERENCE = 'reference unavailable';

/** The engine's reference, or a plain phrase when it gave none. */
export function refText(reference: string): string {
  return reference.trim() === '' ? NO_REFERENCE : reference;
}

export const queryOf = (q: string) => q.trim().toLowerCase();

/** Up sends the member before; down the one two after (or null: last). Positions count the whole group. */
export function moveArgs(group: BookmarkGroup, bookmarkId: string, direction: -1 | 1): MoveBookmarkArgs | null {
  const ids = group.bookmarkIds;
  const i = ids.indexOf(bookmarkId);
  if (i < 0) return null;
  if (direction === -1) return i === 0 ? null : { groupId: group.id, bookmarkId, beforeBookmarkId: ids[i - 1]! };
  if (i === ids.length - 1) return null;
  return { groupId: group.id, bookmarkId, beforeBookmarkId: ids[i + 2] ?? null };
}

export interface MemberStep {
  args: SetGroupMemberArgs;
  refusal: string;
}

/** The writes that move a bookmark from a section's group (null: Ungrouped) to another (null: none). */
export function groupChangeSteps(from: string | null, to: string | null, bookmarkId: string): MemberStep[] {
  if (from === to) return [];
  if (from === null) return to === null ? [] : [{ args: { groupId: to, bookmarkId, on: true }, refusal: 'It could not be put in the group' }];
  const steps: MemberStep[] = [{ args: { groupId: from, bookmarkId, on: false }, refusal: 'The group could not be changed' }];
  if (to !== null) steps.push({ args: { groupId: to, bookmarkId, on: true }, refusal: 'The group could not be changed' });
  return steps;
}

export function bookmarkMatches(b: Bookmark, q: string): boolean {
  return q === '' || b.label.toLowerCase().includes(q) || b.reference.toLowerCase().includes(q) || b.preview.toLowerCase().includes(q);
}

export type Sort = 'reference' | 'recent';

export function byRecent<T>(list: readonly T[], at: (t: T) => number): T[] {
  return [...list].sort((a, b) => at(b) - at(a));
}

export interface BookmarkSection {
  group: BookmarkGroup | null;
  rows: Bookmark[];
}

/** Groups in the engine's order with their members in the group's order, then the ungrouped ones. */
export function bookmarkSections(bookmarks: readonly Bookmark[], groups: readonly BookmarkGroup[], q: string, sort: Sort): BookmarkSection[] {
  const byId = new Map(bookmarks.map((b) => [b.id, b]));
  const grouped = new Set<string>();
  const out: BookmarkSection[] = [];
  for (const g of groups) {
    if (g.deleted) continue;
    const rows: Bookmark[] = [];
    for (const id of g.bookmarkIds) {
      const b = byId.get(id);
      if (b === undefined) continue;
      grouped.add(id);
      if (bookmarkMatches(b, q)) rows.push(b);
    }
    out.push({ group: g, rows });
  }
  const loose = bookmarks.filter((b) => !grouped.has(b.id) && bookmarkMatches(b, q));
  out.push({ group: null, rows: sort === 'recent' ? byRecent(loose, (b) => b.updatedAt) : loose });
  return out;
}

export function highlightMatches(e: HighlightEntry, q: string): boolean {
  if (q === '') return true;
  return (
    e.reference.toLowerCase().includes(q) ||
    e.highlight.anchor.quote.toLowerCase().includes(q) ||
    colourName(e.highlight.color).toLowerCase().includes(q)
  );
}

export type GroupBy = 'color' | 'book';

export interface HighlightGroup {
  key: string;
  title: string;
  rows: HighlightEntry[];
}

/**
 * By colour: the palette's keys in order, unknown keys after in order of first appearance; a row
 * recoloured here stays in the group it was drawn in (placements). By book: first appearance.
 */
export function groupHighlights(entries: readonly HighlightEntry[], by: GroupBy, placements: ReadonlyMap<string, string> = new Map()): HighlightGroup[] {
  const groups = new Map<string, HighlightEntry[]>();
  const keyOf = (e: HighlightEntry) => (by === 'book' ? e.book : (placements.get(e.highlight.id) ?? e.highlight.color));
  for (const e of entries) {
    const k = keyOf(e);
    const list = groups.get(k);
    if (list === undefined) groups.set(k, [e]);
    else list.push(e);
  }
  if (by === 'book') return Array.from(groups, ([key, rows]) => ({ key, title: key, rows }));
  const known = PALETTE_KEYS.filter((k) => groups.has(k));
  const unknown = Array.from(groups.keys()).filter((k) => !PALETTE_KEYS.includes(k));
  return [...known, ...unknown].map((key) => ({ key, title: colourName(key), rows: groups.get(key)! }));
}

export function noteMatches(e: NoteEntry, q: string): boolean {
  if (q === '') return true;
  const text = displayable(e.note.body) ? (noteText(e.note.body) ?? '') : '';
  return text.toLowerCase().includes(q) || e.reference.toLowerCase().includes(q) || e.heading.toLowerCase().includes(q);
}

export interface NoteSection {
  heading: string | null;
  rows: NoteEntry[];
}

/** Reference order: the engine's, consecutive notes sharing a heading in one section; Recent: one flat list. */
export function noteSections(entries: readonly NoteEntry[], sort: Sort): NoteSection[] {
  if (sort === 'recent') return [{ heading: null, rows: byRecent(entries, (e) => e.note.updatedAt) }];
  const out: NoteSection[] = [];
  for (const e of entries) {
    const last = out[out.length - 1];
    if (last !== undefined && last.heading === e.heading) last.rows.push(e);
    else out.push({ heading: e.heading, rows: [e] });
  }
  return out;
}
