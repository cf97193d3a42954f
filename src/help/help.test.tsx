import { cleanup, fireEvent, render as renderBare, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CommandRegistry, type Command } from '../commands/registry';
import { registryWrapper } from '../commands/context.fixture';
import { HELP_TOPICS, HelpScreen } from './HelpScreen';

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});
const render = (ui: ReactElement) => renderBare(ui, { wrapper: registryWrapper(registry) });

const run = () => {};
const COMMANDS: Command[] = [
  { id: 'bible.books', label: 'Books & Chapters…', group: 'Bible', shortcut: 'mod+B', run },
  { id: 'search.open', label: 'Search…', group: 'Bible', shortcut: 'mod+F', run },
  { id: 'bookmark.list', label: 'Library', group: 'Annotate', shortcut: 'mod+Shift+D', run },
  { id: 'app.palette', label: 'Command Palette', group: 'App', shortcut: 'mod+K', run },
];

function media(coarse: boolean, compact: boolean) {
  vi.stubGlobal('matchMedia', (q: string) => ({
    matches: (coarse && q === '(pointer: coarse)') || (compact && q.startsWith('(max-width: 559.98px)')),
    media: q,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  }));
}

beforeEach(() => registry.register(COMMANDS));
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const pane = () => screen.getByRole('tabpanel');
const subheads = () => Array.from(pane().querySelectorAll('h4')).map((h) => h.textContent);

describe('Help', () => {
  it('lists its topics in order, each pane titled by its topic', () => {
    media(false, false);
    render(<HelpScreen onClose={() => undefined} />);
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.textContent)).toEqual([...HELP_TOPICS]);
    expect(HELP_TOPICS).toEqual(['Getting started', 'Reading', 'Finding a passage', 'Highlights & notes', 'Sync & your notes on other devices', 'Topics']);
    for (const tab of tabs) {
      fireEvent.click(tab);
      expect(pane().querySelector('h3')?.textContent).toBe(tab.textContent);
    }
  });

  it.each<[string, boolean, boolean, string[], string]>([
    [
      'with a keyboard',
      false,
      false,
      ['The four things in the bar', 'Everything else is in one place'],
      'The reference at the top opens Books & Chapters Ctrl+B. The magnifier searches the text Ctrl+F. The ribbon opens the Library, with your bookmarks, highlights and notes Ctrl+Shift+D. Topics opens the topical index in a second window kept beside the text, or in place of the text in a narrow window, with a way back at the top.',
    ],
    ['under a coarse pointer', true, false, ['The bar at the top', 'The menu'], 'Tap the reference to pick a book and chapter; the magnifier searches the text, and the ribbon opens your Library of bookmarks, highlights and notes.'],
    ['in the compact layout', true, true, ['The bar at the top', 'Aa and the menu'], 'Tap the reference to pick a book and chapter; the magnifier searches the text, and the ribbon opens your Library of bookmarks, highlights and notes.'],
  ])('Getting started %s', (_, coarse, compact, heads, bar) => {
    media(coarse, compact);
    render(<HelpScreen topic="Getting started" onClose={() => undefined} />);
    expect(subheads()).toEqual(heads);
    const p = pane().querySelector('h4 + p')!;
    expect(p.textContent!.replace(/\s+/g, ' ').trim()).toBe(bar);
    expect(pane().querySelectorAll('kbd')).toHaveLength(coarse ? 0 : 4);
  });

  it.each<[string, string[]]>([
    ['Reading', ['The words of Christ', 'Read and Study', 'References and footnotes keep your place', 'These settings are app-wide', 'Your place', 'On paper', 'Nothing but the page']],
    ['Finding a passage', ['When you know where you are going', 'When you know the words', 'Moving by chapter and book']],
    ['Highlights & notes', ['Making one', 'Taking it back', 'Finding your highlights again', 'What a note is attached to', 'Finding your notes again', 'When the text underneath moves', 'Bookmarks']],
    ['Sync & your notes on other devices', ['Where your notes live', 'A folder, not an account', 'Another computer', 'One file, by hand', 'A document you can read anywhere', 'Where you were reading']],
    ['Topics', ['Where it opens', 'Studying a subject', 'Citations are shown as published']],
  ])('%s has its parts in order', (topic, heads) => {
    media(false, false);
    render(<HelpScreen onClose={() => undefined} />);
    fireEvent.click(screen.getByRole('tab', { name: topic }));
    expect(subheads()).toEqual(heads);
  });

  it('words the focus paragraph for a finger under a coarse pointer', () => {
    media(true, false);
    render(<HelpScreen topic="Reading" onClose={() => undefined} />);
    expect(within(pane()).getByText(/^Tapping a blank part of the page/)).toBeTruthy();
    expect(pane().textContent).not.toMatch(/click/i);
  });
});
