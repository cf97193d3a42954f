// Verse-id arithmetic for scoping queries only; nothing shown to the reader is built from it.
import type { NoteAnchor, VerseId } from '../client';

export const chapterIdOf = (v: VerseId): VerseId => Math.floor(v / 1000) * 1000;
export const bookIdOf = (v: VerseId): VerseId => Math.floor(v / 1_000_000) * 1_000_000;
export const bookOf = (v: VerseId): number => Math.floor(v / 1_000_000);
export const chapterOf = (v: VerseId): number => Math.floor(v / 1000) % 1000;

/** A note's place as one number: a chapter sorts ahead of its verses, a book ahead of its chapters. */
export function notePackedId(a: NoteAnchor): number {
  if (a.scope === 'verse') return a.anchor.verseId;
  if (a.scope === 'chapter') return a.book * 1_000_000 + a.chapter * 1_000;
  return a.book * 1_000_000;
}
