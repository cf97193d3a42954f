import { act, cleanup, fireEvent, render as renderBare, screen, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { CommandRegistry, type Command } from '../commands/registry';
import { registryWrapper } from '../commands/context.fixture';
import { AppBar, MorePanel, TextPanel, type AppBarProps } from './AppBar';
import { StatusStrip } from './StatusStrip';
import { ThumbBar } from './ThumbBar';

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
  { id: 'app.help', label: 'Help', group: 'App', shortcut: 'F1', run },
  { id: 'app.settings', label: 'Settings…', group: 'App', shortcut: 'mod+,', run },
  { id: 'app.palette', label: 'Command Palette', group: 'App', shortcut: 'mod+K', run },
];

beforeEach(() => {
  registry.register(COMMANDS);
});
afterEach(() => {
  cleanup();
});

function bar(over: Partial<AppBarProps> = {}) {
  const handlers = {
    onTopics: vi.fn(),
    onSearch: vi.fn(),
    onNavigate: vi.fn(),
    onHelp: vi.fn(),
    onBookmarks: vi.fn(),
    onSettings: vi.fn(),
    onPalette: vi.fn(),
    onToggleMode: vi.fn(),
    onPresentation: vi.fn(),
    onFocus: vi.fn(),
    onStepSize: vi.fn(),
  };
  const props: AppBarProps = { reference: 'John 3', mode: 'light', presentation: 'study', compact: false, ...handlers, ...over };
  const view = render(<AppBar {...props} />);
  return { ...handlers, view, props };
}
const names = () => screen.getAllByRole('button').map((b) => b.getAttribute('aria-label') ?? b.textContent);

// The panels' code is loaded first: a press before it arrives has its own browser check.
beforeAll(() => Promise.all([MorePanel.preload(), TextPanel.preload()]));

describe('the app bar', () => {
  it('names its controls with the keys in force, in order', () => {
    bar();
    expect(names()).toEqual([
      'Books & Chapters (Ctrl+B)',
      'Topics',
      'Search (Ctrl+F)',
      'Library (Ctrl+Shift+D)',
      'Switch to dark mode',
      'Help (F1)',
      'Settings (Ctrl+,)',
      'Command palette (Ctrl+K)',
      'More',
    ]);
  });

  it('follows a rebound key, and names none for an unbound command', () => {
    bar();
    act(() => registry.setOverrides({ 'search.open': 'mod+Shift+S', 'app.help': '' }));
    expect(screen.getByRole('button', { name: 'Search (Ctrl+Shift+S)' })).toBeDefined();
    expect(screen.getByRole('button', { name: 'Help' })).toBeDefined();
  });

  it.each([
    { reference: null, onNavigate: true, shown: 'Books & Chapters', disabled: false },
    { reference: 'Psalm 23', onNavigate: false, shown: 'Psalm 23', disabled: true },
    { reference: null, onNavigate: false, shown: null, disabled: null },
  ])('the reference control with $reference and navigate $onNavigate', ({ reference, onNavigate, shown, disabled }) => {
    const { view } = bar({ reference, ...(onNavigate ? {} : { onNavigate: undefined }) });
    const nav = view.container.querySelector<HTMLButtonElement>('.qw-chrome-nav');
    expect(nav?.textContent ?? null).toBe(shown);
    expect(nav === null ? null : nav.disabled).toBe(disabled);
  });

  it('names the mode it moves to', () => {
    const { onToggleMode } = bar({ mode: 'dark' });
    const b = screen.getByRole('button', { name: 'Switch to light mode' });
    expect(b.title).toBe('Light mode');
    fireEvent.click(b);
    expect(onToggleMode).toHaveBeenCalledTimes(1);
  });

  it('holds one panel at a time; a press on the scrim closes it without reaching beneath', () => {
    bar({ compact: true });
    const more = screen.getByRole('button', { name: 'More' });
    const aa = screen.getByRole('button', { name: 'Text size and layout' });
    fireEvent.click(more);
    expect(screen.getByRole('menu', { name: 'More' })).toBeDefined();
    fireEvent.click(aa);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByRole('group', { name: 'Text size and layout' })).toBeDefined();
    expect([more.getAttribute('aria-expanded'), aa.getAttribute('aria-expanded')]).toEqual(['false', 'true']);
    const scrim = document.querySelector('.qw-chrome-overflow-scrim') as Element;
    // The press is swallowed (no focus, no selection starts) and the release closes.
    expect(fireEvent.pointerDown(scrim)).toBe(false);
    expect(screen.getByRole('group', { name: 'Text size and layout' })).toBeDefined();
    fireEvent.pointerUp(scrim);
    expect(screen.queryByRole('group', { name: 'Text size and layout' })).toBeNull();
  });

  it('keeps the text panel open for size steps and closes it for a layout', () => {
    const { onStepSize, onPresentation } = bar({ compact: true });
    fireEvent.click(screen.getByRole('button', { name: 'Text size and layout' }));
    const panel = screen.getByRole('group', { name: 'Text size and layout' });
    fireEvent.click(within(panel).getByRole('button', { name: 'Larger text' }));
    fireEvent.click(within(panel).getByRole('button', { name: 'Smaller text' }));
    expect(onStepSize.mock.calls).toEqual([[1], [-1]]);
    expect(within(panel).getByText('Study shows verse numbers and notes.')).toBeDefined();
    fireEvent.click(within(panel).getByRole('radio', { name: 'Read' }));
    expect(onPresentation).toHaveBeenCalledWith('read');
    expect(screen.queryByRole('group', { name: 'Text size and layout' })).toBeNull();
  });

  it('lists the menu items, each closing the menu before it acts; Escape closes', () => {
    const { onFocus, onHelp } = bar({ mode: 'dark' });
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    const menu = screen.getByRole('menu', { name: 'More' });
    expect(within(menu).getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Focus', 'Light mode', 'Settings', 'Commands', 'Help']);
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Help' }));
    expect(onHelp).toHaveBeenCalled();
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(onFocus).not.toHaveBeenCalled();
  });

  it.each([
    ['the text panel', 'Text size and layout', 'group'],
    ['the menu', 'More', 'menu'],
  ] as const)('puts %s away when the bar stops being compact', (_, button, role) => {
    const { view, props } = bar({ compact: true });
    fireEvent.click(screen.getByRole('button', { name: button }));
    expect(screen.getByRole(role, { name: button })).toBeDefined();
    view.rerender(<AppBar {...props} compact={false} />);
    expect(screen.queryByRole(role, { name: button })).toBeNull();
    expect(document.querySelector('.qw-chrome-overflow-scrim')).toBeNull();
  });

  it('leaves Focus out when it is not offered', () => {
    bar({ onFocus: undefined });
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    expect(within(screen.getByRole('menu')).getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Dark mode', 'Settings', 'Commands', 'Help']);
  });
});

describe('the app bar under a coarse pointer', () => {
  beforeEach(() => {
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: q === '(pointer: coarse)', media: q, addEventListener: () => undefined, removeEventListener: () => undefined }));
  });
  afterEach(() => vi.unstubAllGlobals());

  it('names its controls bare, without chords', () => {
    bar();
    expect(names()).toEqual(['Books & Chapters', 'Topics', 'Search', 'Library', 'Switch to dark mode', 'Help', 'Settings', 'Command palette', 'More']);
  });

  it('leaves Commands out of the menu', () => {
    bar();
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    expect(within(screen.getByRole('menu', { name: 'More' })).getAllByRole('menuitem').map((m) => m.textContent)).toEqual(['Focus', 'Dark mode', 'Settings', 'Help']);
  });
});

describe('the status strip and the thumb bar', () => {
  it('shows the position, the presentation and the size ladder’s three steps', () => {
    const onStepSize = vi.fn();
    const onPresentation = vi.fn();
    render(<StatusStrip position={null} presentation="read" size={20} onPresentation={onPresentation} onStepSize={onStepSize} />);
    expect(screen.getByText('—')).toBeDefined();
    const sizes = screen.getByRole('group', { name: 'Text size' });
    for (const name of ['Smaller', 'Actual size', 'Larger']) fireEvent.click(within(sizes).getByRole('button', { name }));
    expect(onStepSize.mock.calls).toEqual([[-1], [0], [1]]);
    expect(within(sizes).getByRole('button', { name: 'Actual size' }).textContent).toBe('20');
    fireEvent.click(screen.getByRole('radio', { name: 'Study' }));
    expect(onPresentation).toHaveBeenCalledWith('study');
  });

  it('marks Topics as the current place and disables an absent Books', () => {
    render(<ThumbBar onSearch={() => {}} onLibrary={() => {}} onTopics={() => {}} inTopics />);
    const nav = screen.getByRole('navigation', { name: 'Go to' });
    const items = within(nav).getAllByRole('button');
    expect(items.map((b) => [b.dataset.item, b.textContent, (b as HTMLButtonElement).disabled, b.getAttribute('aria-current')])).toEqual([
      ['books', 'Books', true, null],
      ['search', 'Search', false, null],
      ['library', 'Library', false, null],
      ['topics', 'Topics', false, 'page'],
    ]);
  });
});
