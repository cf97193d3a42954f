// Removing a bookmark so that Undo can bring it back with its label, in its groups, at its places.
import type { Bookmark, OstraneApi } from '../client';
import { readGroupPlaces, restoreBookmark, type GroupPlace, type RestoreSeam } from '../reader/bookmark-restore';
import { reasonOf } from './reason';

export function bookmarkGroupSeam(client: Partial<OstraneApi>): RestoreSeam {
  const seam: RestoreSeam = {};
  if (typeof client.listBookmarkGroups === 'function') seam.listBookmarkGroups = () => client.listBookmarkGroups!();
  if (typeof client.setBookmarkGroupMember === 'function') seam.setBookmarkGroupMember = (a) => client.setBookmarkGroupMember!(a);
  if (typeof client.moveBookmarkInGroup === 'function') seam.moveBookmarkInGroup = (a) => client.moveBookmarkInGroup!(a);
  if (typeof client.setBookmark === 'function') seam.setBookmark = (a) => client.setBookmark!(a);
  return seam;
}

export type Removal =
  | { state: 'refused'; reason: string; error: unknown }
  | { state: 'removed'; answer: Bookmark | null; undo: (() => Promise<Bookmark>) | null };

/**
 * Reads where the bookmark stands in its groups, then removes it. Undo is offered only when
 * those places were read: a new bookmark has a new id, so Undo must put it back itself.
 */
export async function removeBookmarkWithUndo(seam: RestoreSeam, removed: Bookmark): Promise<Removal> {
  let places: GroupPlace[] | null;
  try {
    places = await readGroupPlaces(seam, removed.id);
  } catch {
    places = null;
  }
  if (seam.setBookmark === undefined) return { state: 'refused', reason: 'This build cannot write bookmarks.', error: null };
  let answer: Bookmark | null;
  try {
    answer = await seam.setBookmark({ verseId: removed.verseId, label: '', on: false });
  } catch (e) {
    return { state: 'refused', reason: reasonOf(e), error: e };
  }
  const kept = places;
  return { state: 'removed', answer, undo: kept === null ? null : () => restoreBookmark(seam, removed, kept) };
}
