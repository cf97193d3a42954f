// The book picker and the passage peek as the frame mounts them.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fixtures } from '../../tests/support/chapters';
import { registryWrapper } from '../commands/context.fixture';
import { CommandRegistry, type CommandContext } from '../commands/registry';
import { AppProvider, useApp } from '../shared/app-state';
import { BarsContext, CardContext, JumpContext, ReaderPlaceContext } from '../shared/frame-context';
import type { ReaderController } from '../shared/seams';

vi.mock('../client', async (real) => ({
  ...(await real<typeof import('../client')>()),
  api: { getBooks: async () => fixtures.books, listRecentPassages: async () => [{ verseId: 43003016, reference: 'John 3:16' }] },
  getApi: () => ({}),
}));

const { SCREENS } = await import('./screens');

let registry = new CommandRegistry();
afterEach(() => {
  cleanup();
  registry = new CommandRegistry();
});

function inFrame(children: ReactNode, controller: Partial<ReaderController> | null = null) {
  render(
    <AppProvider>
      <ReaderPlaceContext.Provider value={{ controller: controller as ReaderController | null, source: {}, snapshot: { verse: null, referenceText: null, historyDepth: 0 } }}>
        <CardContext.Provider value={{ selection: null, verseCard: null, setVerseCard: () => {}, factsAsked: 0 }}>
          <JumpContext.Provider value={{ jumpOrigin: null, jumpToVerse: () => {} }}>
            <BarsContext.Provider value={{ barsAway: false, setBarsAway: () => {}, toggleChrome: () => {} }}>{children}</BarsContext.Provider>
          </JumpContext.Provider>
        </CardContext.Provider>
      </ReaderPlaceContext.Provider>
    </AppProvider>,
    { wrapper: registryWrapper(registry) },
  );
}

function openPicker(controller: Partial<ReaderController> | null) {
  const onClose = vi.fn();
  const Picker = SCREENS.overlays.picker;
  inFrame(<Picker overlay={{ kind: 'picker' }} onClose={onClose} />, controller);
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

describe('the passage peek in the frame', () => {
  it('is not mounted before a search, and opens a peek asked for as the search opened, before its slot was there', async () => {
    let app: ReturnType<typeof useApp> | null = null;
    function Probe() {
      app = useApp();
      return null;
    }
    const Peek = SCREENS.peek;
    inFrame(
      <>
        <Probe />
        <Peek />
      </>,
    );
    await act(async () => undefined);
    expect(screen.queryByRole('dialog')).toBeNull();
    // The search surfaces bring the peek's code with theirs, so they may ask before the slot mounts.
    const { framePeekOpener } = await import('../study/peek-host');
    act(() => {
      app!.setOverlay({ kind: 'search', mode: 'search' });
      framePeekOpener()({ title: 'Psalm 23', ranges: [{ start: 19023001, end: 19023001 }], anchor: null, go: () => undefined });
    });
    expect(await screen.findByRole('dialog', { name: 'Passage, Psalm 23' })).toBeTruthy();
  });
});
