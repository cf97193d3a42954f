import { describe, expect, it, vi } from 'vitest';
import { AppStore } from './app-store';

const SHEET = { verseId: 43003016, compose: false };

type Closer = [string, (s: AppStore) => boolean, (s: AppStore) => unknown];

// Each route that closes or replaces the verse sheet without the sheet's own consent.
const CLOSERS: Closer[] = [
  ['an overlay command', (s) => s.setOverlay({ kind: 'search', mode: 'search' }), (s) => s.get().overlay.kind],
  ['a Library tab', (s) => s.setOverlay({ kind: 'notes' }), (s) => s.get().overlay.kind],
  ['the passage peek', (s) => s.setPeekOpen(true), (s) => s.get().peekOpen],
  ['another verse’s sheet', (s) => s.openVerseSheet({ verseId: 43003017, compose: false }), (s) => s.get().verseSheet?.verseId],
];

describe('the verse sheet’s guard', () => {
  it.each(CLOSERS)('is asked before %s, and a refusal leaves the sheet and nothing else open', (_, close, shown) => {
    const store = new AppStore();
    store.openVerseSheet(SHEET);
    const before = shown(store);
    const ask = vi.fn(() => false);
    store.sheetGuard.current = ask;
    expect(close(store)).toBe(false);
    expect(ask).toHaveBeenCalledOnce();
    expect(store.get().verseSheet).toEqual(SHEET);
    expect(shown(store)).toEqual(before);
  });

  it.each(CLOSERS)('lets %s replace the sheet once it agrees', (_, close, shown) => {
    const store = new AppStore();
    store.openVerseSheet(SHEET);
    const before = shown(store);
    store.sheetGuard.current = () => true;
    expect(close(store)).toBe(true);
    expect(shown(store)).not.toEqual(before);
    expect(store.get().verseSheet?.verseId ?? null).not.toBe(SHEET.verseId);
  });

  it('is not asked for the palette, for the sheet’s own close, or with no sheet open', () => {
    const store = new AppStore();
    const ask = vi.fn(() => false);
    store.sheetGuard.current = ask;
    expect(store.setOverlay({ kind: 'settings' })).toBe(true);
    store.setOverlay({ kind: 'none' });
    store.openVerseSheet(SHEET);
    expect(store.setOverlay({ kind: 'palette' })).toBe(true);
    expect(store.get().verseSheet).toEqual(SHEET);
    store.closeVerseSheet();
    expect(store.get().verseSheet).toBeNull();
    expect(ask).not.toHaveBeenCalled();
  });
});

describe('the store’s listeners', () => {
  it('hear a change once and an unchanged write never', () => {
    const store = new AppStore();
    const heard = vi.fn();
    store.subscribe(heard);
    store.setView('topics');
    store.setView('topics');
    store.setView('notes');
    store.setFocus((f) => !f);
    expect(heard).toHaveBeenCalledTimes(2);
    expect(store.get()).toMatchObject({ view: 'topics', focus: true });
  });
});
