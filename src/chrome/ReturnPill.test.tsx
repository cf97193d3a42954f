import { cleanup, act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ReturnPill } from './ReturnPill';
import { travel } from './way-back';

// The real arithmetic, watched: every gesture the bar reads passes through it.
vi.mock('./way-back', async (real) => {
  const actual = await real<typeof import('./way-back')>();
  return { ...actual, travel: vi.fn(actual.travel) };
});

afterEach(() => {
  cleanup();
});

function mount(props: Partial<Parameters<typeof ReturnPill>[0]> = {}) {
  const onReturn = vi.fn();
  const onNext = vi.fn();
  const view = render(
    <div>
      <main className="qw-chrome-main">
        <p data-testid="text">In the beginning</p>
        <ReturnPill label="Faith" onReturn={onReturn} next="Heb 11:1" onNext={onNext} {...props} />
      </main>
      <input data-testid="outside" />
    </div>,
  );
  const bar = () => screen.getByRole('group', { name: 'Way back' });
  const wheel = (target: Element, deltaY: number, deltaMode = 0) =>
    act(() => {
      fireEvent.wheel(target, { deltaY, deltaMode });
    });
  return { view, bar, wheel, onReturn, onNext };
}

describe('ReturnPill', () => {
  it('offers the way back, the next citation and the hide button', () => {
    const { bar, onReturn, onNext } = mount();
    fireEvent.click(screen.getByRole('button', { name: '← Back to Faith' }));
    expect(onReturn).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Next citation, Heb 11:1' }));
    expect(onNext).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Hide the way back' }));
    expect(screen.queryByRole('group', { name: 'Way back' })).toBeNull();
    expect(bar).toThrow();
  });

  it.each([
    { next: null, onNext: vi.fn() },
    { next: 'Heb 11:1', onNext: undefined },
  ])('has no Next without both the reference and the handler (%#)', (props) => {
    mount(props);
    expect(screen.queryByRole('button', { name: /Next citation/ })).toBeNull();
  });

  it('steps aside for the reader’s own wheel inside the main region and returns on turning back', () => {
    const { bar, wheel } = mount();
    const text = screen.getByTestId('text');
    wheel(text, 30);
    expect(bar().dataset.away).toBe('false');
    wheel(text, 30);
    expect(bar().dataset.away).toBe('true');
    wheel(text, -13);
    expect(bar().dataset.away).toBe('false');
    wheel(text, 2, 1);
    expect(bar().dataset.away).toBe('true');
  });

  it('ignores wheels outside the main region or over the bar, and keys typed outside it', () => {
    const { bar, wheel } = mount();
    wheel(screen.getByTestId('outside'), 100);
    wheel(screen.getByRole('button', { name: '← Back to Faith' }), 100);
    act(() => {
      fireEvent.keyDown(screen.getByTestId('outside'), { key: 'PageDown' });
    });
    expect(bar().dataset.away).toBe('false');
    act(() => {
      fireEvent.keyDown(document.body, { key: 'PageDown' });
    });
    expect(bar().dataset.away).toBe('true');
    act(() => {
      fireEvent.keyDown(document.body, { key: ' ', shiftKey: true });
    });
    expect(bar().dataset.away).toBe('false');
  });

  it('counts a touch that starts in the main region, and Next brings the bar back', () => {
    const { bar, onNext } = mount();
    const text = screen.getByTestId('text');
    act(() => {
      fireEvent.touchStart(text, { touches: [{ clientY: 300 }] });
      fireEvent.touchMove(text, { touches: [{ clientY: 270 }] });
      fireEvent.touchMove(text, { touches: [{ clientY: 240 }] });
    });
    expect(bar().dataset.away).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Next citation, Heb 11:1' }));
    expect(onNext).toHaveBeenCalled();
    expect(bar().dataset.away).toBe('false');
  });

  it('stops reading the reader’s gestures once it goes', () => {
    const { view, wheel } = mount();
    const text = screen.getByTestId('text');
    wheel(text, 40);
    expect(travel).toHaveBeenCalled();
    view.unmount();
    vi.mocked(travel).mockClear();
    // A wheel, a finger drag and a reading key in a main region still on the page: nothing measures them now.
    const main = document.createElement('main');
    main.className = 'qw-chrome-main';
    const words = main.appendChild(document.createElement('p'));
    document.body.append(main);
    fireEvent.wheel(words, { deltaY: 40 });
    fireEvent.touchStart(words, { touches: [{ clientY: 300 }] });
    fireEvent.touchMove(words, { touches: [{ clientY: 240 }] });
    fireEvent.keyDown(document.body, { key: 'PageDown' });
    expect(travel).not.toHaveBeenCalled();
    main.remove();
  });
});
