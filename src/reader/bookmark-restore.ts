import type { Bookmark } from '../client/records';
import type { BookmarkGroupSeam } from './source';

/** Where a bookmark stood in one group: the member after it, or null at the end. */
export interface GroupPlace {
  groupId: string;
  before: string | null;
}

/**
 * Reads, before a bookmark is removed, the groups that hold it and its follower in each. A new
 * bookmark gets a new id, so an undo must put it back into these groups itself. Rejects when the
 * groups cannot be read; a source with no groups answers none.
 */
export async function readGroupPlaces(seam: BookmarkGroupSeam, bookmarkId: string): Promise<GroupPlace[]> {
  if (seam.listBookmarkGroups === undefined) return [];
  const groups = await seam.listBookmarkGroups();
  const places: GroupPlace[] = [];
  for (const g of groups) {
    if (g.deleted) continue;
    const at = g.bookmarkIds.indexOf(bookmarkId);
    if (at < 0) continue;
    places.push({ groupId: g.id, before: g.bookmarkIds[at + 1] ?? null });
  }
  return places;
}

export interface RestoreSeam extends BookmarkGroupSeam {
  setBookmark?: (args: { verseId: number; label: string; on: boolean }) => Promise<Bookmark | null>;
}

/** Writes the removed bookmark back and returns it to each group at its old place; any failure rejects. */
export async function restoreBookmark(seam: RestoreSeam, removed: Bookmark, places: GroupPlace[]): Promise<Bookmark> {
  if (seam.setBookmark === undefined) throw new Error('This build cannot write bookmarks.');
  const made = await seam.setBookmark({ verseId: removed.verseId, label: removed.label, on: true });
  if (made === null) throw new Error('The engine answered no bookmark.');
  if (places.length === 0) return made;
  const add = seam.setBookmarkGroupMember;
  const move = seam.moveBookmarkInGroup;
  if (add === undefined) throw new Error('This build cannot put bookmarks into groups.');
  for (const place of places) {
    await add({ groupId: place.groupId, bookmarkId: made.id, on: true });
    if (place.before === null) continue;
    if (move === undefined) throw new Error('This build cannot order bookmarks in groups.');
    await move({ bookmarkId: made.id, groupId: place.groupId, beforeBookmarkId: place.before });
  }
  return made;
}
