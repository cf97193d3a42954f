import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ICON_PATHS, Icon, type IconName } from './Icon';
import { Segmented } from './Segmented';
import { Switch } from './Switch';

afterEach(() => {
  cleanup();
});

const NAMES = Object.keys(ICON_PATHS) as IconName[];

describe('Icon', () => {
  it('has the thirteen glyphs, each a distinct single path', () => {
    expect(NAMES.sort()).toEqual(
      ['book', 'bookmark', 'chevron', 'close', 'command', 'external', 'help', 'menu', 'moon', 'search', 'settings', 'sun', 'topics'],
    );
    expect(new Set(Object.values(ICON_PATHS)).size).toBe(NAMES.length);
  });

  it.each(NAMES)('draws %s as a hidden line drawing in the text colour', (name) => {
    const { container } = render(<Icon name={name} />);
    const svg = container.querySelector('svg');
    expect(svg?.getAttribute('class')).toBe('zvo-icon');
    expect(svg?.getAttribute('aria-hidden')).toBe('true');
    expect(svg?.getAttribute('viewBox')).toBe('0 0 24 24');
    expect([svg?.getAttribute('fill'), svg?.getAttribute('stroke'), svg?.getAttribute('stroke-width')]).toEqual(['none', 'currentColor', '1.6']);
    expect([svg?.getAttribute('stroke-linecap'), svg?.getAttribute('stroke-linejoin')]).toEqual(['round', 'round']);
    const paths = container.querySelectorAll('path');
    expect(paths).toHaveLength(1);
    expect(paths[0]?.getAttribute('d')).toMatch(/^M[\d. ]/);
    expect(paths[0]?.getAttribute('d')).not.toMatch(/NaN|undefined/);
  });

  it('takes another class in place of the default', () => {
    const { container } = render(<Icon name="chevron" className="zvo-icon zvo-icon-sm" />);
    expect(container.querySelector('svg')?.getAttribute('class')).toBe('zvo-icon zvo-icon-sm');
  });
});

function Theme({ onChange }: { onChange?: (v: string) => void }) {
  const [value, setValue] = useState<'light' | 'dark' | 'system'>('system');
  return (
    <Segmented
      label="Theme"
      value={value}
      options={[
        { value: 'light', label: 'Light' },
        { value: 'dark', label: 'Dark' },
        { value: 'system', label: 'System' },
      ]}
      onChange={(v) => {
        onChange?.(v);
        setValue(v);
      }}
    />
  );
}

const checkedName = () => screen.getAllByRole('radio').find((r) => r.getAttribute('aria-checked') === 'true')?.textContent;
const tabStops = () => screen.getAllByRole('radio').filter((r) => r.tabIndex === 0).map((r) => r.textContent);

describe('Segmented', () => {
  it('is a named radio group with one tab stop on the checked option', () => {
    render(<Theme />);
    expect(screen.getByRole('radiogroup', { name: 'Theme' }).className).toBe('zvo-segmented');
    expect(checkedName()).toBe('System');
    expect(tabStops()).toEqual(['System']);
  });

  it('stands the first option in as the tab stop while nothing is checked', () => {
    render(<Segmented label="Order" value="none" options={[{ value: 'a', label: 'A' }, { value: 'b', label: 'B' }]} onChange={() => {}} />);
    expect(tabStops()).toEqual(['A']);
    expect(screen.getAllByRole('radio').map((r) => r.getAttribute('aria-checked'))).toEqual(['false', 'false']);
  });

  it('calls onChange with the pressed option', () => {
    const onChange = vi.fn();
    render(<Theme onChange={onChange} />);
    fireEvent.click(screen.getByRole('radio', { name: 'Dark' }));
    expect(onChange).toHaveBeenCalledWith('dark');
    expect(checkedName()).toBe('Dark');
  });

  it.each([
    ['ArrowRight', 'Light'],
    ['ArrowDown', 'Light'],
    ['ArrowLeft', 'Dark'],
    ['ArrowUp', 'Dark'],
    ['Home', 'Light'],
    ['End', 'System'],
  ])('%s from the last option selects and focuses %s, wrapping', (key, to) => {
    const onChange = vi.fn();
    render(<Theme onChange={onChange} />);
    const from = screen.getByRole('radio', { name: 'System' });
    from.focus();
    const event = fireEvent.keyDown(from, { key });
    expect(event).toBe(false); // the press is claimed
    expect(document.activeElement?.textContent).toBe(to);
    expect(checkedName()).toBe(to);
    expect(onChange).toHaveBeenCalledTimes(to === 'System' ? 0 : 1);
  });

  it('leaves key presses with a modifier, or other keys, alone', () => {
    const onChange = vi.fn();
    render(<Theme onChange={onChange} />);
    const from = screen.getByRole('radio', { name: 'System' });
    expect(fireEvent.keyDown(from, { key: 'ArrowRight', ctrlKey: true })).toBe(true);
    expect(fireEvent.keyDown(from, { key: 'ArrowRight', shiftKey: true })).toBe(true);
    expect(fireEvent.keyDown(from, { key: 'PageDown' })).toBe(true);
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe('Switch', () => {
  it('is a labelled native checkbox with the switch role inside the design label, with track and thumb', () => {
    const onChange = vi.fn();
    const { container } = render(<Switch label="Justify" checked={false} onChange={onChange} />);
    const input = screen.getByRole('switch', { name: 'Justify' }) as HTMLInputElement;
    expect(input.type).toBe('checkbox');
    expect(input.checked).toBe(false);
    expect(input.hasAttribute('aria-checked')).toBe(false);
    const label = container.firstElementChild;
    expect(label?.tagName).toBe('LABEL');
    expect(label?.className).toBe('zvo-switch');
    expect(Array.from(label?.querySelectorAll('span') ?? []).map((s) => [s.className, s.childNodes.length])).toEqual([
      ['zvo-switch-track', 0],
      ['zvo-switch-thumb', 0],
    ]);
    fireEvent.click(input);
    expect(onChange).toHaveBeenCalledWith(true);
  });

  it('reports turning off, and follows its checked prop', () => {
    const onChange = vi.fn();
    const { rerender } = render(<Switch label="Justify" checked onChange={onChange} />);
    const input = screen.getByRole('switch', { name: 'Justify' }) as HTMLInputElement;
    expect(input.checked).toBe(true);
    fireEvent.click(input);
    expect(onChange).toHaveBeenCalledWith(false);
    rerender(<Switch label="Justify" checked={false} onChange={onChange} />);
    expect(input.checked).toBe(false);
  });
});
