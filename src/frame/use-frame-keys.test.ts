import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { AppStore } from '../shared/app-store';
import type { Overlay } from '../shared/seams';
import { useFrameKeys } from './use-frame-keys';

function escape(claimed = false): KeyboardEvent {
  const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  if (claimed) e.preventDefault();
  window.dispatchEvent(e);
  return e;
}

describe('Escape in the frame', () => {
  it.each<[string, (s: AppStore) => void, boolean]>([
    ['leaves Focus with nothing open', () => undefined, true],
    ['leaves an open dialog to close itself', (s) => s.setOverlay({ kind: 'settings' } as Overlay), false],
    ['leaves the verse sheet to close itself', (s) => s.openVerseSheet({ verseId: 43003016, compose: false }), false],
  ])('%s', (_, arrange, leaves) => {
    const store = new AppStore();
    store.setFocus(true);
    arrange(store);
    renderHook(() => useFrameKeys(store));
    const e = escape();
    expect(store.get().focus).toBe(!leaves);
    expect(e.defaultPrevented).toBe(leaves);
  });

  it('stands down for a press another handler claimed, for other keys, and once unmounted', () => {
    const store = new AppStore();
    store.setFocus(true);
    const { unmount } = renderHook(() => useFrameKeys(store));
    escape(true);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', cancelable: true }));
    expect(store.get().focus).toBe(true);
    unmount();
    escape();
    expect(store.get().focus).toBe(true);
  });
});
