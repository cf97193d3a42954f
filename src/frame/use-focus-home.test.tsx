import { act, cleanup, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppStore } from '../shared/app-store';
import { useFocusHome } from './use-focus-home';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function Frame({ store }: { store: AppStore }) {
  const mainRef = useRef<HTMLElement>(null);
  useFocusHome(store, mainRef);
  return (
    <main ref={mainRef}>
      <div className="qw-chrome-reader">
        <div className="qw-scroll" tabIndex={0} data-testid="text" />
      </div>
      <button type="button">Elsewhere</button>
    </main>
  );
}

function mount(view: 'reader' | 'topics' = 'reader') {
  const store = new AppStore(view);
  render(<Frame store={store} />);
  return store;
}

const settle = () => act(() => vi.runOnlyPendingTimers());

describe('the keyboard’s way home to the text', () => {
  it.each<[string, 'reader' | 'topics', (s: AppStore) => void]>([
    ['a dialog closes', 'reader', (s) => {
      s.setOverlay({ kind: 'settings' });
      s.setOverlay({ kind: 'none' });
    }],
    ['Focus mode ends', 'reader', (s) => {
      s.setFocus(true);
      s.setFocus(false);
    }],
    ['the reader becomes the view again', 'topics', (s) => s.setView('reader')],
  ])('comes back to the reader’s text when %s with the focus on the page', (_, start, change) => {
    const store = mount(start);
    act(() => change(store));
    expect(document.activeElement).toBe(document.body);
    settle();
    expect(document.activeElement).toBe(screen.getByTestId('text'));
  });

  it.each<[string, (s: AppStore) => void]>([
    ['a dialog is still up', (s) => s.setOverlay({ kind: 'settings' })],
    ['another view shows', (s) => s.setView('topics')],
    ['a control already holds the focus', (s) => {
      screen.getByRole('button', { name: 'Elsewhere' }).focus();
      s.setFocus(true);
    }],
  ])('leaves the focus alone while %s', (_, change) => {
    const store = mount();
    act(() => change(store));
    settle();
    expect(document.activeElement).not.toBe(screen.getByTestId('text'));
  });
});
