import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef, useSyncExternalStore } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { AppStore } from '../shared/app-store';
import { useModalFocus } from './use-modal-focus';

afterEach(cleanup);

/** The main region with one control, and a dialog of two buttons drawn while the store has one open. */
function Frame({ store }: { store: AppStore }) {
  const mainRef = useRef<HTMLElement>(null);
  const up = useModalFocus(store, mainRef);
  const open = useSyncExternalStore(store.subscribe, () => store.get().overlay.kind !== 'none');
  return (
    <>
      <main ref={mainRef} data-up={String(up)}>
        <button type="button">In the text</button>
      </main>
      {open && (
        <div role="dialog" aria-modal="true" aria-label="Settings">
          <button type="button">First</button>
          <button type="button">Last</button>
        </div>
      )}
    </>
  );
}

function mount() {
  const store = new AppStore();
  render(<Frame store={store} />);
  return store;
}

// jsdom lays nothing out; the tab stops are the drawn ones.
function drawn() {
  for (const b of screen.getAllByRole('button')) b.getClientRects = () => [{}] as unknown as DOMRectList;
}

describe('the focus while a dialog is up', () => {
  it.each<[string, (s: AppStore) => void, string]>([
    ['an overlay', (s) => s.setOverlay({ kind: 'settings' }), 'true'],
    ['the verse sheet', (s) => s.openVerseSheet({ verseId: 43003016, compose: false }), 'true'],
    ['nothing', () => undefined, 'false'],
  ])('counts %s as a dialog', (_, open, up) => {
    const store = mount();
    act(() => open(store));
    expect(document.querySelector('main')!.dataset.up).toBe(up);
  });

  it('sends focus that lands in the main region to the dialog, and leaves it there once the dialog is gone', () => {
    const store = mount();
    act(() => store.setOverlay({ kind: 'settings' }));
    act(() => screen.getByRole('button', { name: 'In the text' }).focus());
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'First' }));
    act(() => store.setOverlay({ kind: 'none' }));
    act(() => screen.getByRole('button', { name: 'In the text' }).focus());
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'In the text' }));
  });

  it('wraps Tab at both ends of the dialog, and claims no Tab with a modifier', () => {
    const store = mount();
    act(() => store.setOverlay({ kind: 'settings' }));
    drawn();
    const last = screen.getByRole('button', { name: 'Last' });
    const first = screen.getByRole('button', { name: 'First' });
    last.focus();
    fireEvent.keyDown(last, { key: 'Tab' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
    const ctrl = new KeyboardEvent('keydown', { key: 'Tab', ctrlKey: true, bubbles: true, cancelable: true });
    last.dispatchEvent(ctrl);
    expect(ctrl.defaultPrevented).toBe(false);
  });
});
