import type { Highlight, VerseId } from '../client/records';
import { restoreHighlightArgs } from '../shared/app-state';
import { readGroupPlaces, restoreBookmark, type GroupPlace } from './bookmark-restore';
import type { ReaderSource } from './source';

/** What a write covers: the text selection's verses and offsets, or the cursor's verses with null offsets. */
export interface WriteTarget {
  startVerseId: VerseId;
  endVerseId: VerseId;
  startOffset: number | null;
  endOffset: number | null;
}

export interface WriteHooks {
  bump: () => void;
  announce: (message: string, undo?: () => Promise<void>) => void;
  problem: (message: string) => void;
}

function messageOf(e: unknown): string {
  if (e !== null && typeof e === 'object') {
    const m = (e as { message?: unknown }).message;
    if (typeof m === 'string' && m.length > 0) return m;
  }
  const s = typeof e === 'string' ? e : String(e);
  return s.length > 0 && s !== '[object Object]' ? s : 'No reason was given.';
}

async function readLive(source: ReaderSource, t: WriteTarget): Promise<Highlight[] | null> {
  if (source.highlights === undefined) return null;
  try {
    return (await source.highlights(t.startVerseId, t.endVerseId)).filter((h) => !h.deleted);
  } catch {
    return null;
  }
}

/** The earlier records a write gave a different span or colour: the store reuses a verse's one live highlight. */
function replacedBy(before: readonly Highlight[], written: readonly Highlight[]): Highlight[] {
  const same = (a: Highlight['anchor']['span'], b: Highlight['anchor']['span']) => (a === null || b === null ? a === b : a.startOffset === b.startOffset && a.endOffset === b.endOffset);
  return before.filter((b) => written.some((w) => w.id === b.id && (w.color !== b.color || !same(w.anchor.span, b.anchor.span))));
}

export async function writeHighlight(source: ReaderSource, t: WriteTarget, color: string, undoable: boolean, hooks: WriteHooks): Promise<void> {
  const set = source.setHighlight;
  if (set === undefined) return;
  const canUndo = source.highlights !== undefined && source.clearHighlight !== undefined;
  const before = canUndo ? await readLive(source, t) : null;
  let written: Highlight[];
  try {
    written = await set({ ...t, color });
  } catch (e) {
    hooks.problem(`The highlight could not be saved. ${messageOf(e)}`);
    return;
  }
  hooks.bump();
  const replaced = before === null ? [] : replacedBy(before, Array.isArray(written) ? written : []);
  if (!canUndo || (!undoable && replaced.length === 0)) return;
  const said = replaced.length > 0 ? 'Highlight replaced.' : 'Highlighted.';
  if (before === null) {
    hooks.announce(said);
    return;
  }
  hooks.announce(said, async () => {
    try {
      await source.clearHighlight!({ startVerseId: t.startVerseId, endVerseId: t.endVerseId });
      for (const h of before) await set(restoreHighlightArgs(h));
      hooks.bump();
      hooks.announce(replaced.length > 0 ? 'Highlight restored.' : 'Highlight undone.');
    } catch (e) {
      hooks.bump();
      hooks.problem(`The highlight could not be undone. ${messageOf(e)}`);
    }
  });
}

export async function removeHighlights(source: ReaderSource, t: WriteTarget, hooks: WriteHooks): Promise<void> {
  const clear = source.clearHighlight;
  if (clear === undefined) return;
  const before = await readLive(source, t);
  let n: number;
  try {
    n = await clear({ startVerseId: t.startVerseId, endVerseId: t.endVerseId });
  } catch (e) {
    hooks.problem(`The highlight could not be removed. ${messageOf(e)}`);
    return;
  }
  hooks.bump();
  if (!(n > 0)) return;
  const said = n === 1 ? 'Highlight removed.' : `${n} highlights removed.`;
  const set = source.setHighlight;
  if (before === null || before.length === 0 || set === undefined) {
    hooks.announce(said);
    return;
  }
  hooks.announce(said, async () => {
    try {
      for (const h of before) await set(restoreHighlightArgs(h));
      hooks.bump();
      hooks.announce(before.length === 1 ? 'Highlight restored.' : `${before.length} highlights restored.`);
    } catch (e) {
      hooks.bump();
      hooks.problem(`The highlight could not be put back. ${messageOf(e)}`);
    }
  });
}

/** Toggles the bookmark on a verse; removing one keeps its group places so the undo can put it back. */
export async function toggleBookmark(source: ReaderSource, verseId: VerseId, hooks: WriteHooks): Promise<void> {
  const { listBookmarks, setBookmark } = source;
  if (listBookmarks === undefined || setBookmark === undefined) return;
  try {
    const existing = (await listBookmarks()).find((b) => b.verseId === verseId && !b.deleted);
    if (existing === undefined) {
      await setBookmark({ verseId, label: '', on: true });
      hooks.bump();
      hooks.announce('Bookmarked.');
      return;
    }
    let places: GroupPlace[] | null;
    try {
      places = await readGroupPlaces(source, existing.id);
    } catch {
      places = null;
    }
    await setBookmark({ verseId, label: '', on: false });
    hooks.bump();
    if (places === null) {
      hooks.announce('Bookmark removed.');
      return;
    }
    const kept = places;
    hooks.announce('Bookmark removed.', async () => {
      try {
        await restoreBookmark(source, existing, kept);
        hooks.bump();
        hooks.announce('Bookmark restored.');
      } catch (e) {
        hooks.bump();
        hooks.problem(`The bookmark could not be put back. ${messageOf(e)}`);
      }
    });
  } catch (e) {
    hooks.problem(`The bookmark could not be saved. ${messageOf(e)}`);
  }
}
