import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Profiler, useEffect } from 'react';
import { AppBarSlot, StatusStripSlot } from '../chrome/bars';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { getApi, setApi, type OstraneEvent } from '../client';
import { CommandRegistry } from '../commands/registry';
import { useFrame, useJump, type JumpState } from '../shared/frame-context';
import { SPLASH_DELAY_MS } from './splash-delay';
import { LATER_PARTS } from './later-parts';
import { AppProvider } from '../shared/app-state';
import { LayoutProvider, THREE_COLUMNS, TWO_COLUMNS } from '../shared/layout';
import { PrefsProvider } from '../shared/prefs-provider';
import type { OverlaySlotProps, ReaderController, ReaderScreenProps, ReaderSnapshot } from '../shared/seams';
import { Shell } from './Shell';
import { ScreensContext } from './screens-context';
import { testScreens, type ScreensOverrides } from './screens.fixture';

// The frame preloads these at idle after the first chapter; the checks start from there.
beforeAll(() => Promise.all(LATER_PARTS.map((part) => part.preload())));

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
  window.matchMedia ??= ((q: string) => ({ matches: false, media: q, addEventListener: () => undefined, removeEventListener: () => undefined })) as never;
});
afterEach(() => {
  cleanup();
});

function Broken(_: ReaderScreenProps): never {
  throw new Error('chapter 3 has no blocks');
}

function mount(stored: Record<string, unknown> = {}, save: (key: string, value: unknown) => Promise<void> = () => Promise.resolve(), screens: ScreensOverrides = {}) {
  // A returning reader: the first-run tour stays shut.
  const store = { load: () => Promise.resolve({ 'app.firstRunStrip': 'dismissed', ...stored }), save };
  return render(
    <ScreensContext.Provider value={testScreens(screens)}>
      <PrefsProvider store={store}>
        <LayoutProvider>
          <AppProvider>
            <Shell passageVerse={null} registry={registry} />
          </AppProvider>
        </LayoutProvider>
      </PrefsProvider>
    </ScreensContext.Provider>,
  );
}

describe('a screen that fails to render', () => {
  it('shows the error page in the main region while the palette and toasts keep working', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    mount({}, undefined, { reader: Broken });
    await act(async () => undefined);
    const main = screen.getByRole('main');
    expect(main.querySelector('.zvo-errorpage-title')?.textContent).toBe('This part of the app could not be shown');
    expect(main.querySelector('.zvo-errorpage-msg')?.textContent).toBe(
      'Nothing was changed and nothing was sent anywhere. Restart the app; if it happens again, the message below identifies where it failed.',
    );
    expect(main.querySelector('pre.zvo-errorpage-code')?.textContent).toBe('chapter 3 has no blocks');
    expect(error.mock.calls.some((c) => c[0] === 'Ostrane Bible: a surface failed to render')).toBe(true);
    act(() => {
      registry.run('app.palette');
    });
    expect(screen.getByRole('dialog', { name: 'Command palette' })).toBeTruthy();
  });
});

describe('a key press is claimed once, in order', () => {
  it('gives Escape to Focus mode before a command the user bound to it', async () => {
    const save = vi.fn((_key: string, _value: unknown) => Promise.resolve());
    const { container } = mount({ 'shortcuts.overrides': { 'view.themeMode': 'Escape' } }, save);
    await act(async () => undefined);
    act(() => {
      registry.run('view.focus');
    });
    const root = container.querySelector('.qw-chrome');
    expect(root?.getAttribute('data-focus')).toBe('true');
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    });
    expect(root?.getAttribute('data-focus')).toBe('false');
    expect(save.mock.calls.filter((c) => c[0] === 'theme.mode')).toEqual([]);
    // Outside Focus the press is the command's.
    act(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    });
    expect(save.mock.calls.filter((c) => c[0] === 'theme.mode')).toHaveLength(1);
  });
});

/** A dialog that hears Escape on the window, as some screens do. */
function WindowEscapeDialog({ onClose }: OverlaySlotProps) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);
  return <div role="dialog" aria-modal="true" aria-label="Settings" />;
}

describe('Escape in Focus mode', () => {
  it('closes an open dialog first, and leaves Focus on the next press', async () => {
    const { container } = mount({}, undefined, { overlays: { settings: WindowEscapeDialog } });
    await act(async () => undefined);
    act(() => {
      registry.run('view.focus');
      registry.run('app.settings');
    });
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy();
    const escape = () =>
      act(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
      });
    escape();
    expect(screen.queryByRole('dialog', { name: 'Settings' })).toBeNull();
    expect(container.querySelector('.qw-chrome')?.getAttribute('data-focus')).toBe('true');
    escape();
    expect(container.querySelector('.qw-chrome')?.getAttribute('data-focus')).toBe('false');
  });
});

/** A reader that hands its props out, so a test can report as the surface would. */
function probeReader(seen: { props?: ReaderScreenProps }) {
  return function ProbeReader(props: ReaderScreenProps) {
    seen.props = props;
    return <div className="probe-reader" />;
  };
}

describe('what the frame does with what the reader reports', () => {
  it('asks the card’s facts again after an announced success and again after its Undo', async () => {
    const seen: { props?: ReaderScreenProps } = {};
    const asked: number[] = [];
    function Card() {
      const { factsAsked } = useFrame();
      useEffect(() => {
        asked.push(factsAsked);
      }, [factsAsked]);
      return null;
    }
    let undone = 0;
    mount({}, undefined, { reader: probeReader(seen), selectionToolbar: Card });
    await act(async () => undefined);
    act(() => seen.props!.onVerseCard({ verseId: 43003016, rect: { top: 0, left: 0, width: 10, height: 10 } }));
    expect(asked).toHaveLength(1);
    act(() =>
      seen.props!.onAnnouncement('Highlight removed.', () => {
        undone++;
        return Promise.resolve();
      }),
    );
    expect(asked).toHaveLength(2);
    await act(async () => {
      screen.getByRole('button', { name: 'Undo' }).click();
    });
    expect(undone).toBe(1);
    expect(asked).toHaveLength(3);
  });

  it.each([
    ['study', true],
    ['read', false],
  ] as const)('in the %s presentation gives the reader a notes margin: %s', async (presentation, given) => {
    const seen: { props?: ReaderScreenProps } = {};
    mount({ 'read.presentation': presentation }, undefined, { reader: probeReader(seen) });
    await act(async () => undefined);
    expect(seen.props!.notesMargin !== null).toBe(given);
  });

  it('marks the Topics view as left by a jump when another window’s goToVerse arrives there', async () => {
    let emit: ((e: OstraneEvent) => void) | null = null;
    setApi(getApi(), (handler) => {
      emit = handler;
      return () => undefined;
    });
    const left = vi.fn();
    const { container } = mount({}, undefined, { topicsLeftByJump: left });
    await act(async () => undefined);
    act(() => {
      registry.run('view.topics');
    });
    await act(async () => undefined);
    expect(container.querySelector('main')?.getAttribute('aria-label')).toBe('Topics');
    act(() => emit!({ kind: 'goToVerse', value: { verseId: 43003016 } }));
    expect(left).toHaveBeenCalledOnce();
    expect(container.querySelector('main')?.getAttribute('aria-label')).toBe('Reader');
    expect(container.querySelector('.qw-chrome-returnpill')?.textContent).toContain('Topics');
  });

  it('shows the splash only after its delay while the preferences are slow', async () => {
    vi.useFakeTimers();
    try {
      const store = { load: () => new Promise<Record<string, unknown>>(() => undefined), save: () => Promise.resolve() };
      render(
        <ScreensContext.Provider value={testScreens()}>
          <PrefsProvider store={store}>
            <LayoutProvider>
              <AppProvider>
                <Shell passageVerse={null} />
              </AppProvider>
            </LayoutProvider>
          </PrefsProvider>
        </ScreensContext.Provider>,
      );
      act(() => vi.advanceTimersByTime(SPLASH_DELAY_MS - 1));
      expect(document.querySelector('.qw-chrome-splash')).toBeNull();
      act(() => vi.advanceTimersByTime(1));
      expect(document.querySelector('.qw-chrome-splash')).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the bars and the reader’s cursor', () => {
  it('renders neither bar again when the cursor moves, a selection is made or the card opens', async () => {
    const seen: { props?: ReaderScreenProps } = {};
    // A wide window: the app bar above and the status strip below.
    vi.spyOn(window, 'matchMedia').mockImplementation(
      (q: string) => ({ matches: q === TWO_COLUMNS || q === THREE_COLUMNS, media: q, addEventListener: () => undefined, removeEventListener: () => undefined }) as never,
    );
    const renders = { appBar: 0, statusStrip: 0 };
    const counted = (id: keyof typeof renders, Bar: () => React.JSX.Element) =>
      function Counted() {
        return (
          <Profiler id={id} onRender={() => renders[id]++}>
            <Bar />
          </Profiler>
        );
      };
    mount({}, undefined, { reader: probeReader(seen), bars: { appBar: counted('appBar', AppBarSlot), statusStrip: counted('statusStrip', StatusStripSlot) } });
    await act(async () => undefined);
    expect(renders.appBar).toBeGreaterThan(0);
    expect(renders.statusStrip).toBeGreaterThan(0);
    const before = { ...renders };
    const rect = { top: 0, left: 0, width: 10, height: 10 };
    act(() => seen.props!.onSelectionChange?.({ start: 43003016, end: 43003016 }));
    act(() => seen.props!.onSelectionChange?.({ start: 43003017, end: 43003017 }));
    act(() => seen.props!.onTextSelection({ args: { startVerseId: 43003016, endVerseId: 43003016, startOffset: 0, endOffset: 3 }, rect }));
    act(() => seen.props!.onVerseCard({ verseId: 43003017, rect }));
    expect(renders).toEqual(before);
  });
});

/** A reader whose place moves as the real one's does: a jump pushes, Back pops, each publishes. */
function placeReader(seen: { props?: ReaderScreenProps; at: (ref: string) => void }) {
  return function PlaceReader(props: ReaderScreenProps) {
    seen.props = props;
    useEffect(() => {
      const listeners = new Set<() => void>();
      const history: string[] = [];
      let snapshot: ReaderSnapshot = { verse: 19023001, referenceText: 'Psalm 23:1', historyDepth: 0 };
      const publish = (referenceText: string) => {
        snapshot = { verse: 1, referenceText, historyDepth: history.length };
        for (const l of Array.from(listeners)) l();
      };
      seen.at = (ref: string) => {
        history.push(snapshot.referenceText!);
        publish(ref);
      };
      const controller = {
        subscribe: (l: () => void) => {
          listeners.add(l);
          return () => listeners.delete(l);
        },
        getSnapshot: () => snapshot,
        jumpTo: () => undefined,
        back: () => publish(history.pop() ?? snapshot.referenceText!),
        clearCursor: () => undefined,
        continueReading: () => undefined,
        currentReference: () => snapshot.referenceText,
        hasCursor: () => false,
      } as unknown as ReaderController;
      props.controllerRef(controller);
      return () => props.controllerRef(null);
    }, []);
    return null;
  };
}

const useFrameProbe: { jump?: JumpState['jumpToVerse'] } = {};
function JumpProbe() {
  useFrameProbe.jump = useJump().jumpToVerse;
  return null;
}

describe('the way back', () => {
  const pill = () => document.querySelector('.qw-chrome-returnpill');

  it('goes away once Back has returned the reader to where the jump was made', async () => {
    const seen = { at: (_: string) => undefined } as { props?: ReaderScreenProps; at: (ref: string) => void };
    mount({}, undefined, { reader: placeReader(seen), peek: JumpProbe });
    await act(async () => undefined);
    act(() => {
      useFrameProbe.jump!(43003016, undefined, { kind: 'bookmarks' });
      seen.at('John 3:16');
    });
    expect(pill()?.textContent).toContain('Library');
    act(() => {
      registry.run('bible.back');
    });
    expect(pill()).toBeNull();
  });

  it('names the place the next Back returns to after a later jump in the text', async () => {
    const seen = { at: (_: string) => undefined } as { props?: ReaderScreenProps; at: (ref: string) => void };
    mount({}, undefined, { reader: placeReader(seen), peek: JumpProbe });
    await act(async () => undefined);
    act(() => {
      useFrameProbe.jump!(43003016, undefined, { kind: 'search', mode: 'goTo' });
      seen.at('John 3:16');
    });
    expect(pill()?.textContent).toContain('Psalm 23:1');
    act(() => {
      seen.props!.onNavigate(45008028);
      seen.at('Romans 8:28');
    });
    expect(pill()?.textContent).toContain('John 3:16');
  });
});

describe('the keyboard after a dialog', () => {
  function BoxReader() {
    return <div className="qw-scroll" tabIndex={0} data-testid="box" />;
  }
  function FocusingDialog({ onClose }: OverlaySlotProps) {
    return (
      <div role="dialog" aria-modal="true" aria-label="Settings">
        <button type="button" autoFocus onClick={onClose}>
          Close
        </button>
      </div>
    );
  }

  it.each([
    ['Settings', 'app.settings'],
    ['the palette', 'app.palette'],
  ])('goes back to the reader’s text when %s closes with nothing to hand it to', async (_, id) => {
    mount({}, undefined, { reader: BoxReader, overlays: { settings: FocusingDialog } });
    await act(async () => undefined);
    act(() => {
      registry.run(id);
    });
    expect(document.activeElement).not.toBe(document.body);
    if (id === 'app.settings') act(() => screen.getByRole('button', { name: 'Close' }).click());
    else fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    await act(async () => new Promise((r) => setTimeout(r, 5)));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByTestId('box'));
  });
});

describe('the keyboard after a change of view or of Focus', () => {
  function BoxReader() {
    return <div className="qw-scroll" tabIndex={0} data-testid="box" />;
  }
  it.each([
    ['Focus mode ends', ['view.focus', 'view.focus']],
    ['the reader comes back from another view', ['view.search', 'view.reader']],
  ])('goes back to the reader’s text when %s with the focus on the page', async (_, ids) => {
    mount({}, undefined, { reader: BoxReader });
    await act(async () => undefined);
    for (const id of ids) {
      act(() => {
        registry.run(id);
      });
      (document.activeElement as HTMLElement | null)?.blur();
      await act(async () => new Promise((r) => setTimeout(r, 5)));
    }
    expect(document.activeElement).toBe(screen.getByTestId('box'));
  });
});
