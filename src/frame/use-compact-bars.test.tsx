import { act, cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BARS_AWAY_AFTER_PX, BARS_BACK_AFTER_PX, SCROLL_REST_MS, useBarsRoom, useBarsSlide } from './use-compact-bars';

afterEach(cleanup);

describe('the bars’ room over the text', () => {
  // The dock stands on the thumb bar with the way back and the toasts; its height is theirs.
  function Frame({ over, pill }: { over: boolean; pill: boolean }) {
    const rootRef = useRef<HTMLDivElement>(null);
    const topBarRef = useRef<HTMLDivElement>(null);
    const bottomBarRef = useRef<HTMLDivElement>(null);
    const dockRef = useRef<HTMLDivElement>(null);
    useBarsRoom(over, { rootRef, topBarRef, bottomBarRef, dockRef }, [pill]);
    return (
      <div ref={rootRef} data-testid="root">
        <div ref={topBarRef} data-height="48.4" />
        <main />
        <div ref={dockRef} data-height={pill ? '40' : '0'} />
        <div ref={bottomBarRef} data-height="56" />
      </div>
    );
  }

  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      return { height: Number(this.dataset.height ?? 0) } as DOMRect;
    });
  });

  const room = (root: HTMLElement) => ['--qw-chrome-room-top', '--qw-chrome-room-bottom', '--qw-chrome-foot'].map((n) => root.style.getPropertyValue(n));

  it('publishes each bar’s height, the bottom room holding a docked way back, and takes it all away when the bars stop lying over the text', () => {
    const view = render(<Frame over pill={false} />);
    const root = view.getByTestId('root');
    expect(room(root)).toEqual(['48px', '56px', '56px']);
    view.rerender(<Frame over pill />);
    expect(room(root)).toEqual(['48px', '96px', '56px']);
    view.rerender(<Frame over={false} pill />);
    expect(room(root)).toEqual(['', '', '']);
  });
});

describe('the phone bars’ slide', () => {
  function Reader({ enabled, setAway }: { enabled: boolean; setAway: (away: boolean) => void }) {
    useBarsSlide(enabled, setAway);
    return <div className="qw-scroll" data-testid="box" />;
  }

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function mount(enabled = true) {
    const setAway = vi.fn();
    const view = render(<Reader enabled={enabled} setAway={setAway} />);
    const box = view.getByTestId('box');
    const scrollTo = (top: number) =>
      act(() => {
        box.scrollTop = top;
        box.dispatchEvent(new Event('scroll'));
      });
    const touch = () => act(() => void document.dispatchEvent(new Event('touchstart')));
    const lift = () => act(() => void document.dispatchEvent(new Event('touchend')));
    return { setAway, scrollTo, touch, lift, view };
  }

  it('goes after a finger scroll down and comes back after a little up', () => {
    const m = mount();
    m.touch();
    m.scrollTo(100);
    m.scrollTo(100 + BARS_AWAY_AFTER_PX - 1);
    expect(m.setAway).not.toHaveBeenCalled();
    m.scrollTo(100 + BARS_AWAY_AFTER_PX);
    expect(m.setAway).toHaveBeenLastCalledWith(true);
    m.scrollTo(100 + BARS_AWAY_AFTER_PX - BARS_BACK_AFTER_PX);
    expect(m.setAway).toHaveBeenLastCalledWith(false);
  });

  it('leaves a scroll without a finger alone, once the gesture has rested, except at the top', () => {
    const m = mount();
    m.touch();
    m.lift();
    act(() => vi.advanceTimersByTime(SCROLL_REST_MS));
    m.scrollTo(100);
    act(() => vi.advanceTimersByTime(SCROLL_REST_MS));
    m.scrollTo(300);
    expect(m.setAway).not.toHaveBeenCalled();
    m.scrollTo(0);
    expect(m.setAway).toHaveBeenCalledExactlyOnceWith(false);
  });

  it('does nothing while turned off', () => {
    const m = mount(false);
    m.touch();
    m.scrollTo(100);
    m.scrollTo(300);
    m.scrollTo(0);
    expect(m.setAway).not.toHaveBeenCalled();
  });
});
