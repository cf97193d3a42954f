import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Position } from '../client';
import { AppStore } from '../shared/app-store';
import type { Prefs } from '../shared/prefs';
import type { FrameReaderSource } from '../shared/seams';
import { useFirstRun } from './use-first-run';

interface Setup {
  isMain?: boolean;
  freshStore?: boolean;
  firstRun?: Prefs['app.firstRunStrip'];
  source?: FrameReaderSource;
}

/** The hook over a store, with the preference written back as the provider would. */
function mount({ isMain = true, freshStore = true, firstRun = 'undecided', source = {} }: Setup) {
  const store = new AppStore();
  const written: string[] = [];
  let value = firstRun;
  const hook = renderHook(() =>
    useFirstRun({
      isMain,
      store,
      loaded: true,
      freshStore,
      firstRun: value,
      setFirstRun: (v) => {
        written.push(v);
        value = v;
      },
      source,
    }),
  );
  const settle = async () => {
    await act(async () => undefined);
    hook.rerender();
  };
  return { store, written, settle };
}

const at = (p: Position | null): FrameReaderSource => ({ getPosition: () => Promise.resolve(p) });

describe('the first run', () => {
  it.each<[string, Setup, string[], string]>([
    ['a fresh store with no place shows the tour', { source: at(null) }, ['show'], 'tour'],
    ['a fresh store with a place does not', { source: at({ verseId: 1001001 } as Position) }, ['dismissed'], 'none'],
    ['a store that was there before does not', { freshStore: false, source: at(null) }, ['dismissed'], 'none'],
    ['a decided store is left alone', { firstRun: 'dismissed', source: at(null) }, [], 'none'],
    ['a passage window never decides', { isMain: false, source: at(null) }, [], 'none'],
    ['a source that cannot say where the reader was shows it', { source: {} }, ['show'], 'tour'],
  ])('%s', async (_, setup, written, overlay) => {
    const m = mount(setup);
    await m.settle();
    await m.settle();
    expect(m.written).toEqual(written);
    expect(m.store.get().overlay.kind).toBe(overlay);
  });

  it('waits for an open dialog before showing the tour, and writes "dismissed" however the tour closes', async () => {
    const m = mount({ source: at(null) });
    act(() => m.store.setOverlay({ kind: 'settings' }));
    await m.settle();
    await m.settle();
    expect(m.store.get().overlay.kind).toBe('settings');
    act(() => m.store.setOverlay({ kind: 'none' }));
    await m.settle();
    expect(m.store.get().overlay.kind).toBe('tour');
    act(() => m.store.setOverlay({ kind: 'palette' }));
    await m.settle();
    expect(m.written).toEqual(['show', 'dismissed']);
    // Closing the palette never brings the tour back.
    act(() => m.store.setOverlay({ kind: 'none' }));
    await m.settle();
    expect(m.store.get().overlay.kind).toBe('none');
  });
});
