import { act, cleanup, fireEvent, render as renderBare, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi, beforeEach } from 'vitest';
import { CommandRegistry } from '../commands/registry';
import { registryWrapper } from '../commands/context.fixture';
import { Tour } from './Tour';
import { PHONE_TOUR_STEPS, TOUR_STEPS, cardPlace, stepFor, tourCardCovers } from './tour-steps';

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});
const render = (ui: ReactElement) => renderBare(ui, { wrapper: registryWrapper(registry) });

afterEach(() => {
  cleanup();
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

  const WELCOME = 'The whole Berean Standard Bible, with its footnotes, cross-references, book outlines and a topical index — all on this ';
  const FOLDER = 'To have them on your other devices too, choose a folder on a cloud drive you already use in {Settings → Sync} — there is no account and nothing sent to us.';
  // [step, pointer anchor and body, touch anchor and body, phone anchor and body (null: not on a phone)]
  it.each<[number, [string | undefined, string], [string | undefined, string], [string | undefined, string] | null]>([
    [0, [undefined, `${WELCOME}computer. It needs no account and no network connection, ever.`], [undefined, `${WELCOME}device. It needs no account and no network connection, ever.`], [undefined, `${WELCOME}device. It needs no account and no network connection, ever.`]],
    [
      1,
      ['.qw-chrome-nav', 'Click the {reference} at the top to pick a book and chapter <bible.books>. The {magnifier} <search.open> searches the text, and <bible.goTo> goes straight to a reference you type, like “John 3:16”.'],
      ['.qw-chrome-nav, .qw-chrome-action-search', 'Tap the {reference} at the top to pick a book and chapter. The {magnifier} searches the text, or takes you straight to a reference you type, like “John 3:16”.'],
      ['.qw-chrome-thumbbar [data-item="books"], .qw-chrome-thumbbar [data-item="search"]', '{Books} opens every book and chapter. {Search}, beside it, finds words in the text, or takes you straight to a reference you type, like “John 3:16”.'],
    ],
    [
      2,
      ['.zvo-statusbar .zvo-segmented', 'Scroll and the next chapter follows on; <bible.prevChapter> <bible.nextChapter> turn a chapter. {Study} shows verse numbers and footnotes, {Read} quiets the numbers and hides the notes — switch between them, and change the text size, at the foot of the window.'],
      ['.zvo-appbar-overflow', 'Scroll and the next chapter follows on; {swipe sideways} to turn a chapter. {Study} shows verse numbers and footnotes, {Read} quiets the numbers and hides the notes — switch between them, and change the text size, from the {menu} (☰).'],
      ['.qw-chrome-action-text', 'Scroll and the next chapter follows on; {swipe sideways} to turn a chapter. The bars step aside as you read; tap the page or scroll back up to bring them back. {Aa} changes the text size and switches between {Study} (verse numbers and footnotes) and {Read} (quieter numbers, no footnotes).'],
    ],
    [
      3,
      ['.qw-chrome-action-bookmarks', 'The {ribbon} at the top opens your Library — your bookmarks, highlights and notes. To add one — or to copy and share with the reference — {click a verse}, or select some words.'],
      ['.qw-chrome-action-bookmarks', 'The {ribbon} at the top opens your Library — your bookmarks, highlights and notes. To add one — or to copy and share with the reference — {tap a verse}, or select some words.'],
      ['.qw-chrome-thumbbar [data-item="library"]', '{Tap a verse}, or select some words, to highlight it, write a note, bookmark it, or copy and share it with its reference. {Library} keeps everything you have marked.'],
    ],
    [
      4,
      ['.qw-chrome-action-topics', '{Topics}, in the bar, is an index of thousands of subjects — find what Scripture says about something, not only where a word appears — and every reference in it opens the passage in your reading.'],
      ['.zvo-appbar-overflow', '{Topics}, in the menu, is an index of thousands of subjects — find what Scripture says about something, not only where a word appears — and every reference in it opens the passage.'],
      ['.qw-chrome-thumbbar [data-item="topics"]', '{Topics} is an index of thousands of subjects — what Scripture says about something, not only where a word appears. Settings, Sync for your other devices, and Help — which brings this tour back — are in the {menu} (☰) at the top.'],
    ],
    [5, ['.zvo-action-settings', `Your highlights, notes and bookmarks stay on this computer. ${FOLDER}`], ['.zvo-appbar-overflow', `Your highlights, notes and bookmarks stay on this device. ${FOLDER}`], null],
    [
      6,
      ['.zvo-action-palette', '{Commands} <app.palette> lists everything the app can do, with its key. {Help} <app.help> explains each part, and the Help menu brings this tour back any time.'],
      ['.zvo-appbar-overflow', 'The {menu} (☰) holds your Library, the text size, Settings and Help. Take this tour again any time from {Help}.'],
      null,
    ],
  ])('step %i: its anchor and body with a pointer, under touch and on a phone', (i, pointer, touch, phone) => {
    const step = TOUR_STEPS[i]!;
    const pick = (t: boolean, p: boolean) => {
      const s = stepFor(step, t, p, true);
      return [s.selector, s.body];
    };
    expect(pick(false, false)).toEqual(pointer);
    expect(pick(true, false)).toEqual(touch);
    if (phone === null) expect(PHONE_TOUR_STEPS).not.toContain(step);
    else expect([pick(true, true), pick(false, true)]).toEqual([phone, phone]);
  });

  it('tells a device without a folder picker to export instead', () => {
    expect(stepFor(TOUR_STEPS[5]!, true, false, false).body).toBe(
      'Your highlights, notes and bookmarks stay on this device. To carry them to another device, {Settings → Sync} exports them to a file and imports one back — there is no account and nothing sent to us.',
    );
    expect(stepFor(TOUR_STEPS[5]!, false, false, false).body).toMatch(/^Your highlights, notes and bookmarks stay on this computer\. To have them/);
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
    registry.register([
      { id: 'bible.books', label: 'Books', group: 'Bible', shortcut: 'mod+B', run },
      { id: 'search.open', label: 'Search', group: 'Bible', shortcut: 'mod+F', run },
      { id: 'bible.goTo', label: 'Go to', group: 'Bible', shortcut: 'mod+L', run },
    ]);
    render(<Tour touch={false} phone={false} onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    const chips = () => Array.from(document.querySelectorAll('.qw-chrome-tour-body kbd')).map((k) => k.textContent);
    expect(chips()).toEqual(['Ctrl+B', 'Ctrl+F', 'Ctrl+L']);
    const body = () => document.querySelector('.qw-chrome-tour-body')!.textContent;
    expect(body()).toBe('Click the reference at the top to pick a book and chapter Ctrl+B. The magnifier Ctrl+F searches the text, and Ctrl+L goes straight to a reference you type, like “John 3:16”.');
    act(() => registry.setOverrides({ 'bible.books': 'mod+Shift+K', 'search.open': '' }));
    expect(chips()).toEqual(['Ctrl+Shift+K', 'Ctrl+L']);
    act(() => registry.setOverrides({ 'bible.books': '', 'search.open': '', 'bible.goTo': '' }));
    expect(body()).toBe('Click the reference at the top to pick a book and chapter. The magnifier searches the text, and goes straight to a reference you type, like “John 3:16”.');
  });
});
