import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppProvider, offerUndoWith, restoreHighlightArgs, restoreNoteArgs, useApp, type AppState } from '../shared/app-state';
import { ToastHost, ToastList } from './ToastHost';
import { continueOfferSentence, wayBackLabel } from '../shared/sayings';
import type { Highlight, Note } from '../client';

let app: AppState;
function Probe() {
  app = useApp();
  return <ToastHost toasts={app.toasts} onDismiss={app.dismissToast} />;
}
const mount = () => render(<AppProvider><Probe /></AppProvider>);
const messages = () => app.toasts.map((t) => t.message);

// The toasts' code is here before the clock is faked; its late arrival has its own browser check.
beforeAll(() => ToastList.preload());
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('toasts', () => {
  it('keep only the latest offer to undo under a plain message', () => {
    mount();
    act(() => {
      app.toast('info', 'one');
      app.toast('info', 'two');
      app.toast('info', 'three');
    });
    expect(messages()).toEqual(['three']);
    act(() => {
      app.toast('success', 'Bookmark removed.', { label: 'Undo', onClick: () => undefined });
      app.toast('info', 'four');
      app.toast('info', 'five');
    });
    expect(messages()).toEqual(['Bookmark removed.', 'five']);
    expect(app.toasts.map((t) => t.id)).toEqual([4, 6]);
  });

  it.each<[string, 'info' | 'error', boolean, number | null]>([
    ['a plain toast', 'info', false, 5000],
    ['a toast with an action', 'success', true, 15000],
    ['an error', 'error', false, null],
  ] as never)('%s lives by its own clock', (_, kind, withAction, lifetime) => {
    mount();
    act(() => app.toast(kind, 'm', withAction ? { label: 'Undo', onClick: () => undefined } : undefined));
    act(() => vi.advanceTimersByTime((lifetime ?? 60_000) - 1));
    expect(app.toasts).toHaveLength(1);
    act(() => vi.advanceTimersByTime(1));
    expect(app.toasts).toHaveLength(lifetime === null ? 1 : 0);
  });

  it('holds an offer under the pointer or focus and restarts its lifetime on release', () => {
    mount();
    act(() => app.toast('success', 'Highlighted.', { label: 'Undo', onClick: () => undefined }));
    const toast = screen.getByText('Highlighted.').parentElement!;
    fireEvent.mouseEnter(toast);
    act(() => vi.advanceTimersByTime(60_000));
    expect(app.toasts).toHaveLength(1);
    fireEvent.mouseLeave(toast);
    act(() => vi.advanceTimersByTime(14_999));
    expect(app.toasts).toHaveLength(1);
    fireEvent.focus(screen.getByText('Undo'));
    act(() => vi.advanceTimersByTime(20_000));
    expect(app.toasts).toHaveLength(1);
    fireEvent.blur(screen.getByText('Undo'));
    act(() => vi.advanceTimersByTime(15_000));
    expect(app.toasts).toHaveLength(0);
  });

  it('never holds a plain toast', () => {
    mount();
    act(() => app.toast('info', 'plain'));
    fireEvent.mouseEnter(screen.getByText('plain').parentElement!);
    act(() => vi.advanceTimersByTime(5000));
    expect(app.toasts).toHaveLength(0);
  });

  it('takes an action once, dismissing it first, by the button or by undoLatest', () => {
    mount();
    // Dismissed before it runs: a second take inside the action finds nothing.
    const taken = vi.fn(() => expect(app.undoLatest()).toBe(false));
    act(() => app.toast('success', 'Note deleted.', { label: 'Undo', onClick: taken }));
    expect(app.undoArmed).toBe(true);
    act(() => fireEvent.click(screen.getByText('Undo')));
    expect(taken).toHaveBeenCalledOnce();
    expect(app.undoArmed).toBe(false);
    let answered = true;
    act(() => {
      answered = app.undoLatest();
    });
    expect(answered).toBe(false);
    expect(screen.getByRole('status').getAttribute('aria-live')).toBe('polite');
  });
});

describe('useOfferUndo', () => {
  it.each<[string, () => Promise<unknown>, string]>([
    ['a restored write', () => Promise.resolve(), 'Note restored.'],
    ['a refusal with a reason', () => Promise.reject(new Error('the store is read-only')), 'The note could not be restored. the store is read-only'],
    ['a refusal without one', () => Promise.reject(new Error('')), 'The note could not be restored. The core gave no reason.'],
  ])('says how %s went', async (_, undo, said) => {
    mount();
    const after = vi.fn();
    act(() => offerUndoWith(app.toast, { done: 'Note deleted.', undo, restored: 'Note restored.', failed: 'The note could not be restored.', after }));
    expect(app.toasts[0]).toMatchObject({ kind: 'success', message: 'Note deleted.', action: { label: 'Undo' } });
    await act(async () => app.undoLatest());
    expect(messages()).toEqual([said]);
    expect(after).toHaveBeenCalledTimes(said === 'Note restored.' ? 1 : 0);
  });

  it('names the deleted records themselves in the restore arguments', () => {
    const anchor = { verseId: 43003016, quote: 'For God', contentSha256: 'ab', span: { startOffset: 4, endOffset: 7 } };
    const h: Highlight = { id: 'h1', anchor, color: 'sage', updatedAt: 1, deleted: true, stale: false };
    expect(restoreHighlightArgs(h)).toEqual({ id: 'h1', startVerseId: 43003016, endVerseId: 43003016, startOffset: 4, endOffset: 7, color: 'sage' });
    expect(restoreHighlightArgs({ ...h, anchor: { ...anchor, span: null } })).toMatchObject({ startOffset: null, endOffset: null });
    const body = { kind: 'text' as const, text: 'x' };
    const notes: [Note['anchor'], unknown][] = [
      [{ scope: 'verse', anchor }, { scope: 'verse', verseId: 43003016 }],
      [{ scope: 'chapter', book: 43, chapter: 3 }, { scope: 'chapter', book: 43, chapter: 3 }],
      [{ scope: 'book', book: 43 }, { scope: 'book', book: 43 }],
    ];
    for (const [a, target] of notes) {
      expect(restoreNoteArgs({ id: 'n1', anchor: a, body, updatedAt: 1, deleted: true, stale: false })).toEqual({ id: 'n1', target, body });
    }
  });
});

describe('the frame’s sayings', () => {
  const path28 = 'Faith › Works › Love and mer';
  const path29 = 'Faith › Works › Love and merc';
  it.each<[Parameters<typeof wayBackLabel>[0], string | null, string | null]>([
    [{ kind: 'view', view: 'topics', depthBefore: 0 }, path28, path28],
    [{ kind: 'view', view: 'topics', depthBefore: 0 }, path29, 'Topics'],
    [{ kind: 'view', view: 'search', depthBefore: 0 }, null, 'Search Results'],
    [{ kind: 'view', view: 'preface', depthBefore: 0 }, null, null],
    [{ kind: 'overlay', overlay: { kind: 'notes' }, depthBefore: 0 }, null, 'Library'],
    [{ kind: 'overlay', overlay: { kind: 'search', mode: 'search' }, depthBefore: 0 }, null, 'Search'],
    [{ kind: 'overlay', overlay: { kind: 'search', mode: 'goTo' }, depthBefore: 0, place: 'Psalm 23:1' }, null, 'Psalm 23:1'],
    [{ kind: 'overlay', overlay: { kind: 'search', mode: 'goTo' }, depthBefore: 0 }, null, 'Go to'],
    [null, null, null],
  ])('labels %o', (origin, path, label) => {
    expect(path28).toHaveLength(28);
    expect(path29).toHaveLength(29);
    expect(wayBackLabel(origin, path)).toBe(label);
  });

  it.each<[string, string]>([
    ['Kitchen laptop', 'Continue from Kitchen laptop — John 3:16?'],
    ['   ', 'Continue from your other device — John 3:16?'],
    ['', 'Continue from your other device — John 3:16?'],
  ])('names the device %j', (name, said) => {
    expect(continueOfferSentence(name, 'John 3:16')).toBe(said);
  });
});
