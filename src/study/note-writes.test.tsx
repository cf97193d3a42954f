import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Note } from '../client';
import type { UndoOffer } from '../shared/app-state';
import { useNoteWrites } from './note-writes';
import type { StudySource } from './source';

const note = (id: string, text: string): Note => ({
  id,
  anchor: { scope: 'chapter', book: 43, chapter: 3 },
  body: { kind: 'text', text },
  updatedAt: 1,
  deleted: false,
  stale: false,
});

function setup(source: StudySource, compose = false) {
  const changed = vi.fn();
  const offers: UndoOffer[] = [];
  const hook = renderHook(() => useNoteWrites(source, changed, compose, (o) => offers.push(o)));
  return { hook, changed, offers };
}

describe('note writes', () => {
  it('saves the draft exactly as typed to the given target and closes only on the stored note', async () => {
    const stored = note('n9', '  hello\n');
    const upsertNote = vi.fn(() => Promise.resolve(stored));
    const { hook, changed } = setup({ upsertNote }, true);
    expect(hook.result.current.editing).toBe('new');
    act(() => hook.result.current.setDraft('  hello\n'));
    await act(() => hook.result.current.save({ scope: 'verse', verseId: 43003016 }));
    expect(upsertNote).toHaveBeenCalledWith({ id: null, target: { scope: 'verse', verseId: 43003016 }, body: { kind: 'text', text: '  hello\n' } });
    expect(hook.result.current).toMatchObject({ editing: null, draft: '', saving: false, outcome: 'Note saved.', problem: null });
    expect(changed).toHaveBeenCalledWith(stored);
  });

  it.each([
    ['with its reason', new Error('The store is read-only.'), 'The note could not be saved, and your text is still here. The store is read-only.'],
    ['with no reason', new Error(''), 'The note could not be saved, and your text is still here. The core gave no reason.'],
  ])('keeps the draft and the editor when a save is refused %s', async (_, error, sentence) => {
    const { hook, changed } = setup({ upsertNote: () => Promise.reject(error) });
    act(() => hook.result.current.begin(note('n1', 'old')));
    act(() => hook.result.current.setDraft('new words'));
    await act(() => hook.result.current.save({ scope: 'chapter', book: 43, chapter: 3 }));
    expect(hook.result.current).toMatchObject({ editing: 'n1', draft: 'new words', saving: false, problem: sentence, outcome: null });
    expect(changed).not.toHaveBeenCalled();
  });

  it.each<[string, () => Promise<boolean>, Partial<ReturnType<typeof useNoteWrites>>, number, number]>([
    ['answered true', () => Promise.resolve(true), { outcome: 'Note deleted.', problem: null }, 1, 1],
    ['answered false', () => Promise.resolve(false), { outcome: 'That note was already gone.', problem: null }, 1, 0],
    ['refused', () => Promise.reject(new Error('locked')), { outcome: null, problem: 'The note could not be deleted. locked' }, 0, 0],
  ])('a delete %s', async (_, deleteNote, shown, changes, undos) => {
    const { hook, changed, offers } = setup({ deleteNote, upsertNote: () => Promise.resolve(note('n1', 'x')) });
    await act(() => hook.result.current.remove(note('n1', 'x')));
    expect(hook.result.current).toMatchObject(shown);
    expect(changed).toHaveBeenCalledTimes(changes);
    expect(offers).toHaveLength(undos);
  });

  it('undoes a delete by writing the same record back under its id, then reads again', async () => {
    const upsertNote = vi.fn(() => Promise.resolve(note('n1', 'x')));
    const { hook, changed, offers } = setup({ deleteNote: () => Promise.resolve(true), upsertNote });
    const gone = note('n1', 'kept words');
    await act(() => hook.result.current.remove(gone));
    const offer = offers[0]!;
    expect([offer.done, offer.restored, offer.failed]).toEqual(['Note deleted.', 'Note restored.', 'The note could not be put back.']);
    await act(async () => {
      await offer.undo();
      offer.after?.();
    });
    expect(upsertNote).toHaveBeenCalledWith({ id: 'n1', target: { scope: 'chapter', book: 43, chapter: 3 }, body: { kind: 'text', text: 'kept words' } });
    expect(hook.result.current.outcome).toBeNull();
    expect(changed).toHaveBeenCalledTimes(2);
  });

  it('a refused undo rejects, so the toast says why', async () => {
    const { hook, offers } = setup({ deleteNote: () => Promise.resolve(true), upsertNote: () => Promise.reject(new Error('full')) });
    await act(() => hook.result.current.remove(note('n1', 'x')));
    await expect(offers[0]!.undo()).rejects.toThrow('full');
  });

  it('offers no undo where the seam cannot write, and does nothing where it cannot delete', async () => {
    const deleteNote = vi.fn(() => Promise.resolve(true));
    const { hook, offers } = setup({ deleteNote });
    await act(() => hook.result.current.remove(note('n1', 'x')));
    expect(offers).toHaveLength(0);
    const none = setup({}, true);
    expect(none.hook.result.current.editing).toBeNull();
    await act(() => none.hook.result.current.remove(note('n1', 'x')));
    expect(none.hook.result.current.outcome).toBeNull();
  });

  it('compose sets only the first state: a cancel is never undone by a later render', () => {
    const { hook } = setup({ upsertNote: () => Promise.resolve(note('n', '')) }, true);
    act(() => hook.result.current.cancel());
    hook.rerender();
    expect(hook.result.current.editing).toBeNull();
  });
});
