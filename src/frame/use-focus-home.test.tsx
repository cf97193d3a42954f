import { act, cleanup, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppStore } from '../shared/app-store';
import { useFocusHome } from './use-focus-home';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// The reader's text in the main region, and a bar whose button can go away a frame after a
// change, as the bars go when Focus mode begins.
let takeBar: () => void = () => undefined;
function Frame({ store }: { store: AppStore }) {
  const mainRef = useRef<HTMLElement>(null);
  const [bar, setBar] = useState(true);
  takeBar = () => setBar(false);
  useFocusHome(store, mainRef);
  return (
    <>
      {bar && <button type="button">In the bar</button>}
      <main ref={mainRef}>
        <div className="qw-chrome-reader">
          <div className="qw-scroll" tabIndex={0} data-testid="text">
            <span className="qw-v" tabIndex={0} data-testid="verse" />
          </div>
        </div>
        <button type="button">Elsewhere</button>
      </main>
    </>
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

describe('the keyboard’s way home when what held it goes later', () => {
  // Past the change's own task and the two frames after it.
  const frames = () => act(() => vi.advanceTimersByTime(100));

  it('comes back to the text when the control holding it goes a frame after Focus mode began, and without a ring', () => {
    const store = new AppStore('reader');
    render(<Frame store={store} />);
    screen.getByRole('button', { name: 'In the bar' }).focus();
    act(() => store.setFocus(true));
    act(() => vi.advanceTimersByTime(0));
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'In the bar' }));
    act(() => takeBar());
    expect(document.activeElement).toBe(document.body);
    frames();
    expect(document.activeElement).toBe(screen.getByTestId('text'));
    // Given back, as at the start: no ring a move by the keyboard would draw.
    expect(screen.getByTestId('text').getAttribute('data-quiet-focus')).toBe('true');
  });

  it.each<[string, 'reader' | 'topics', boolean, boolean]>([
    ['comes back to the text when the control holding it is taken away', 'reader', true, true],
    ['stays on the page after a blur of a control that is still there', 'reader', false, false],
    ['stays on the page beside another view', 'topics', true, false],
  ])('%s', (_, view, take, home) => {
    const store = new AppStore(view);
    render(<Frame store={store} />);
    const bar = screen.getByRole('button', { name: 'In the bar' });
    bar.focus();
    act(() => bar.blur());
    if (take) act(() => takeBar());
    frames();
    expect(document.activeElement).toBe(home ? screen.getByTestId('text') : document.body);
  });

  it('comes back to the text when the verse holding it stops being focusable, as when its cursor goes', () => {
    render(<Frame store={new AppStore('reader')} />);
    const verse = screen.getByTestId('verse');
    verse.focus();
    // The engine lets go of a focus that can no longer stay where it was.
    act(() => {
      verse.blur();
      verse.removeAttribute('tabindex');
    });
    frames();
    expect(document.activeElement).toBe(screen.getByTestId('text'));
  });

  it('comes back to the text when Focus mode ends and a control gives the focus up just after', () => {
    const store = new AppStore('reader');
    render(<Frame store={store} />);
    const bar = screen.getByRole('button', { name: 'In the bar' });
    bar.focus();
    act(() => store.setFocus(true));
    frames();
    act(() => store.setFocus(false));
    act(() => vi.advanceTimersByTime(0));
    act(() => bar.blur());
    frames();
    expect(document.activeElement).toBe(screen.getByTestId('text'));
  });
});
