import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerCommands, resetRegistryForTests, setShortcutOverrides } from '../commands/registry';
import { Tour } from './Tour';
import { PHONE_TOUR_STEPS, TOUR_STEPS, cardPlace, stepFor, tourCardCovers } from './tour-steps';

afterEach(() => {
  cleanup();
  resetRegistryForTests();
});

const box = (top: number, left: number, width: number, height: number) => ({ top, left, width, height });

describe('tourCardCovers', () => {
  it.each([
    { card: box(100, 100, 200, 100), target: box(150, 150, 20, 20), gap: 0, covers: true },
    { card: box(100, 100, 200, 100), target: box(220, 150, 20, 20), gap: 19, covers: false },
    { card: box(100, 100, 200, 100), target: box(220, 150, 20, 20), gap: 21, covers: true },
    // Touching edges do not overlap: the inequalities are strict.
    { card: box(100, 100, 200, 100), target: box(200, 150, 20, 20), gap: 0, covers: false },
    { card: box(100, 100, 200, 100), target: box(150, 300, 20, 20), gap: 0, covers: false },
    { card: box(100, 100, 200, 100), target: box(150, 60, 20, 20), gap: 20, covers: false },
    { card: box(100, 100, 200, 100), target: box(150, 60, 20, 20), gap: 21, covers: true },
  ])('$card against $target with gap $gap: $covers', ({ card, target, gap, covers }) => {
    expect(tourCardCovers(card, target, gap)).toBe(covers);
  });

  it('moves the card below the target, above it when it does not fit, and keeps it in the window', () => {
    const view = { width: 1024, height: 768 };
    expect(cardPlace(box(40, 300, 400, 300), box(500, 900, 40, 40), view)).toBeNull();
    expect(cardPlace(box(40, 300, 400, 300), box(10, 350, 120, 30), view)).toEqual({ top: 60, left: 350 });
    expect(cardPlace(box(40, 300, 400, 300), box(700, 900, 40, 40), { width: 1024, height: 768 })).toBeNull();
    expect(cardPlace(box(300, 300, 400, 300), box(500, 650, 40, 30), view)).toEqual({ top: 180, left: 612 });
    expect(cardPlace(box(100, 300, 400, 700), box(300, 400, 40, 30), view)).toEqual({ top: 8, left: 400 });
  });
});

describe('the tour steps', () => {
  it('has seven steps on a desktop and five on a phone, the fifth retitled', () => {
    expect(TOUR_STEPS).toHaveLength(7);
    expect(PHONE_TOUR_STEPS).toHaveLength(5);
    expect(stepFor(PHONE_TOUR_STEPS[4]!, true, true, true).title).toBe('Topics, and the rest');
  });

  it.each([
    { touch: false, phone: false, selector: '.qw-chrome-nav', body: /^Click the/ },
    { touch: true, phone: false, selector: '.qw-chrome-nav, .qw-chrome-action-search', body: /^Tap the/ },
    { touch: false, phone: true, selector: '.qw-chrome-thumbbar [data-item="books"], .qw-chrome-thumbbar [data-item="search"]', body: /^\{Books\}/ },
  ])('picks the anchor and body for touch $touch, phone $phone', ({ touch, phone, selector, body }) => {
    const s = stepFor(TOUR_STEPS[1]!, touch, phone, true);
    expect(s.selector).toBe(selector);
    expect(s.body).toMatch(body);
  });

  it('tells a device without a folder picker to export instead', () => {
    expect(stepFor(TOUR_STEPS[5]!, true, false, false).body).toMatch(/exports them to a file/);
    expect(stepFor(TOUR_STEPS[5]!, true, false, true).body).toMatch(/choose a folder/);
  });
});

describe('the tour card', () => {
  it('walks with the keys, and only Skip, ×, Escape or Start reading end it', () => {
    const onClose = vi.fn();
    render(<Tour touch={false} phone={false} onClose={onClose} />);
    const card = screen.getByRole('dialog', { name: 'Tour' });
    expect(document.activeElement).toBe(card);
    expect(screen.getByText('1 of 7')).toBeDefined();
    fireEvent.keyDown(card, { key: 'ArrowLeft' });
    expect(screen.getByText('1 of 7')).toBeDefined();
    fireEvent.pointerDown(card.parentElement as Element);
    fireEvent.click(card.parentElement as Element);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(card, { key: 'ArrowRight' });
    expect(screen.getByRole('heading', { name: 'Find a passage' })).toBeDefined();
    expect(screen.getByRole('button', { name: 'Back' })).toBeDefined();
    for (let i = 0; i < 10; i += 1) fireEvent.keyDown(card, { key: 'ArrowRight' });
    expect(screen.getByText('7 of 7')).toBeDefined();
    fireEvent.click(screen.getByRole('button', { name: 'Start reading' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes on Escape from the first step and the key goes no further', () => {
    const onClose = vi.fn();
    const outer = vi.fn();
    document.addEventListener('keydown', outer);
    render(<Tour touch={false} phone onClose={onClose} />);
    fireEvent.keyDown(screen.getByRole('dialog', { name: 'Tour' }), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(outer).not.toHaveBeenCalled();
    document.removeEventListener('keydown', outer);
  });

  it('prints each chip from the binding in force, and none for an unbound command', () => {
    const run = () => {};
    registerCommands([
      { id: 'bible.books', label: 'Books', group: 'Bible', shortcut: 'mod+B', run },
      { id: 'search.open', label: 'Search', group: 'Bible', shortcut: 'mod+F', run },
      { id: 'bible.goTo', label: 'Go to', group: 'Bible', shortcut: 'mod+L', run },
    ]);
    render(<Tour touch={false} phone={false} onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    const chips = () => Array.from(document.querySelectorAll('.qw-chrome-tour-body kbd')).map((k) => k.textContent);
    expect(chips()).toEqual(['Ctrl+B', 'Ctrl+F', 'Ctrl+L']);
    act(() => setShortcutOverrides({ 'bible.books': 'mod+Shift+K', 'search.open': '' }));
    expect(chips()).toEqual(['Ctrl+Shift+K', 'Ctrl+L']);
  });
});
