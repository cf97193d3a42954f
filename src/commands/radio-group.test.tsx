import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { radioTabIndex, useRadioGroup } from './radio-group';

afterEach(cleanup);

function Group({ initial, disabled = [] }: { initial: string | null; disabled?: string[] }) {
  const [value, setValue] = useState(initial);
  const onKeyDown = useRadioGroup();
  const options = ['a', 'b', 'c', 'd'];
  return (
    <div role="radiogroup" aria-label="Letters" onKeyDown={onKeyDown}>
      {options.map((o, i) => (
        <button
          key={o}
          type="button"
          role="radio"
          aria-checked={value === o}
          disabled={disabled.includes(o)}
          tabIndex={radioTabIndex(value === o, i, value !== null)}
          onClick={() => setValue(o)}
        >
          {o}
        </button>
      ))}
    </div>
  );
}

const checked = () => screen.getAllByRole('radio').find((r) => r.getAttribute('aria-checked') === 'true')?.textContent ?? null;

describe('useRadioGroup', () => {
  it.each<[string, string, string, string[]]>([
    ['b', 'ArrowRight', 'c', []],
    ['d', 'ArrowDown', 'a', []],
    ['a', 'ArrowLeft', 'd', []],
    ['c', 'ArrowUp', 'b', []],
    ['c', 'Home', 'a', []],
    ['a', 'End', 'd', []],
    ['b', 'ArrowRight', 'd', ['c']],
  ])('from %s, %s selects %s (disabled: %o)', (from, key, to, disabled) => {
    render(<Group initial={from} disabled={disabled} />);
    const start = screen.getByText(from);
    start.focus();
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    act(() => {
      start.dispatchEvent(event);
    });
    expect(event.defaultPrevented).toBe(true);
    expect(checked()).toBe(to);
    expect(document.activeElement?.textContent).toBe(to);
  });

  it('leaves modified keys and presses outside its radios alone', () => {
    render(<Group initial="a" />);
    const a = screen.getByText('a');
    const shifted = new KeyboardEvent('keydown', { key: 'ArrowRight', shiftKey: true, bubbles: true, cancelable: true });
    a.dispatchEvent(shifted);
    expect(shifted.defaultPrevented).toBe(false);
    fireEvent.keyDown(screen.getByRole('radiogroup'), { key: 'ArrowRight' });
    expect(checked()).toBe('a');
  });

  it('is one Tab stop: the checked radio, else the first', () => {
    render(<Group initial={null} />);
    expect(screen.getAllByRole('radio').map((r) => r.tabIndex)).toEqual([0, -1, -1, -1]);
    fireEvent.click(screen.getByText('c'));
    expect(screen.getAllByRole('radio').map((r) => r.tabIndex)).toEqual([-1, -1, 0, -1]);
  });
});
