// The book picker as the frame mounts it: where its go-to comes from.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fixtures } from '../../tests/support/chapters';
import { registryWrapper } from '../commands/context.fixture';
import { CommandRegistry, type CommandContext } from '../commands/registry';
import { AppProvider } from '../shared/app-state';
import { BarsContext, CardContext, JumpContext, ReaderPlaceContext } from '../shared/frame-context';
import type { ReaderController } from '../shared/seams';

vi.mock('../client', async (real) => ({
  ...(await real<typeof import('../client')>()),
  api: { getBooks: async () => fixtures.books, listRecentPassages: async () => [{ verseId: 43003016, reference: 'John 3:16' }] },
}));

const { SCREENS } = await import('./screens');

let registry = new CommandRegistry();
afterEach(() => {
  cleanup();
  registry = new CommandRegistry();
});

function openPicker(controller: Partial<ReaderController> | null) {
  const onClose = vi.fn();
  const Picker = SCREENS.overlays.picker;
  render(
    <AppProvider>
      <ReaderPlaceContext.Provider value={{ controller: controller as ReaderController | null, source: {}, snapshot: { verse: null, referenceText: null, historyDepth: 0 } }}>
        <CardContext.Provider value={{ selection: null, verseCard: null, setVerseCard: () => {}, factsAsked: 0 }}>
          <JumpContext.Provider value={{ jumpOrigin: null, jumpToVerse: () => {} }}>
            <BarsContext.Provider value={{ barsAway: false, setBarsAway: () => {}, toggleChrome: () => {} }}>
              <Picker overlay={{ kind: 'picker' }} onClose={onClose} />
            </BarsContext.Provider>
          </JumpContext.Provider>
        </CardContext.Provider>
      </ReaderPlaceContext.Provider>
    </AppProvider>,
    { wrapper: registryWrapper(registry) },
  );
  return onClose;
}

const pickRecent = async () => {
  const chip = await screen.findByRole('button', { name: 'John 3:16' }, { timeout: 5000 });
  await act(async () => fireEvent.click(chip));
};

describe('the book picker in the frame', () => {
  it.each<[string, boolean, boolean]>([
    ['the reader controller', true, true],
    ['the command context, when the controller has none', false, true],
    ['the command context, with no reader controller at all', false, false],
  ])('goes through %s', async (_, controllerGoes, hasController) => {
    const fromController = vi.fn(async () => undefined);
    const fromContext = vi.fn(async () => undefined);
    registry.setContext({ reader: { controller: { goTo: fromContext } } } as unknown as CommandContext);
    const controller = hasController ? (controllerGoes ? { goTo: fromController } : {}) : null;
    const onClose = openPicker(controller);
    await pickRecent();
    expect([fromController.mock.calls, fromContext.mock.calls]).toEqual(controllerGoes ? [[['John 3:16']], []] : [[], [['John 3:16']]]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('says it cannot go anywhere when neither the controller nor the command context can', async () => {
    const onClose = openPicker({});
    await pickRecent();
    expect(screen.getByRole('alert').textContent).toBe('This build has no reading surface to navigate, so the picker cannot go anywhere.');
    expect(onClose).not.toHaveBeenCalled();
  });
});
