// The palette's field stands before the list's code has arrived: what is typed and pressed there
// is answered by the list once it comes, as if the list had been there all along.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { CommandPalette } from './CommandPalette';
import { registryWrapper } from './context.fixture';
import { CommandRegistry, type Command, type CommandContext } from './registry';

// The list's module arrives only when a test lets it.
const gate = vi.hoisted(() => {
  let open!: () => void;
  const opened = new Promise<void>((r) => (open = r));
  return { opened, open };
});
vi.mock('./PaletteDialog', async (original) => {
  await gate.opened;
  return original();
});

beforeAll(() => {
  window.matchMedia ??= ((q: string) => ({ matches: false, media: q, addEventListener: () => undefined, removeEventListener: () => undefined })) as never;
});
afterEach(cleanup);

function Harness({ registry, onSearch }: { registry: CommandRegistry; onSearch: (q: string) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        opener
      </button>
      <CommandPalette open={open} onClose={() => setOpen(false)} onSearch={onSearch} overrides={{}} />
    </>
  );
}

describe('the palette before its list has arrived', () => {
  it('keeps the text, the moves and Enter, and runs the row they chose once the list comes', async () => {
    const ran: string[] = [];
    const row = (id: string, label: string): Command => ({ id, label, group: 'Bible', run: () => ran.push(id) });
    const registry = new CommandRegistry();
    registry.register([row('bible.one', 'Chapter One'), row('bible.two', 'Chapter Two'), row('bible.three', 'Chapter Three'), row('view.other', 'Other')]);
    registry.setContext({} as CommandContext);
    const onSearch = vi.fn();
    render(<Harness registry={registry} onSearch={onSearch} />, { wrapper: registryWrapper(registry) });
    const opener = screen.getByText('opener');
    opener.focus();
    fireEvent.click(opener);

    // The stand-in: a busy list and a focused field that takes the typing.
    const field = screen.getByRole('combobox', { name: 'Search commands' });
    expect(document.activeElement).toBe(field);
    expect(screen.getByRole('listbox', { name: 'Commands' }).getAttribute('aria-busy')).toBe('true');
    fireEvent.change(field, { target: { value: 'chapter' } });
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'ArrowUp', 'Enter']) fireEvent.keyDown(field, { key });
    expect(ran).toEqual([]);

    await act(async () => gate.open());
    await vi.waitFor(() => expect(ran).toEqual(['bible.two']));
    // Enter closed the palette and the focus went back to where it was opened from.
    expect(screen.queryByRole('dialog', { name: 'Command palette' })).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(onSearch).not.toHaveBeenCalled();
  });
});
