import { act, cleanup, render as renderBare, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi, beforeEach } from 'vitest';
import { CommandPalette } from './CommandPalette';
import { CommandRegistry, type CommandContext } from './registry';
import { registryWrapper } from './context.fixture';

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});
const render = (ui: ReactElement) => renderBare(ui, { wrapper: registryWrapper(registry) });

afterEach(() => {
  cleanup();
});

describe('a palette row that fails', () => {
  it.each([
    ['throws', () => {
      throw new Error('no chapter');
    }],
    ['rejects', () => Promise.reject(new Error('no chapter'))],
  ] as const)('is logged once when its run %s', async (_, run) => {
    window.matchMedia ??= ((q: string) => ({ matches: false, media: q, addEventListener: () => undefined, removeEventListener: () => undefined })) as never;
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    registry.register([{ id: 'bible.broken', label: 'Broken Row', group: 'Bible', run }]);
    registry.setContext({} as CommandContext);
    render(<CommandPalette open onClose={() => undefined} overrides={{}} />);
    const row = await screen.findByText('Broken Row');
    await act(async () => {
      row.click();
    });
    expect(error.mock.calls.filter((c) => String(c[0]).includes('bible.broken'))).toHaveLength(1);
  });
});
