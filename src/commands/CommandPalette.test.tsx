import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CommandPalette } from './CommandPalette';
import { registerCommands, resetRegistryForTests, setCommandContext, type CommandContext } from './registry';

afterEach(() => {
  cleanup();
  resetRegistryForTests();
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
    registerCommands([{ id: 'bible.broken', label: 'Broken Row', group: 'Bible', run }]);
    setCommandContext({} as CommandContext);
    render(<CommandPalette open onClose={() => undefined} overrides={{}} />);
    await act(async () => {
      screen.getByText('Broken Row').click();
    });
    expect(error.mock.calls.filter((c) => String(c[0]).includes('bible.broken'))).toHaveLength(1);
  });
});
