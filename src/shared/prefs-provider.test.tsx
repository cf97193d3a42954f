import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installNativeDouble } from '../../tests/support/native-double.js';
import type { Settled } from '../client';
import { resetShellForTests } from '../client/shell';
import { PrefsProvider, usePrefs, useScriptureSize, type PrefsState, type PrefsStore, type ScriptureSize } from './prefs-provider';
import { deferred } from './deferred.fixture';

function mount(store?: PrefsStore) {
  const seen: { prefs: PrefsState | null; size: ScriptureSize | null } = { prefs: null, size: null };
  function Probe() {
    seen.prefs = usePrefs();
    seen.size = useScriptureSize();
    return null;
  }
  render(store === undefined ? <PrefsProvider><Probe /></PrefsProvider> : <PrefsProvider store={store}><Probe /></PrefsProvider>);
  return seen;
}

/** The provider over the real shell store, reached through the page double. */
const mountShellStore = () => mount();

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the preference provider', () => {
  it('lays keys set while the file was being read over the stored answer', async () => {
    const load = deferred<Record<string, unknown>>();
    const save = vi.fn(() => Promise.resolve());
    const seen = mount({ load: () => load.promise, save });
    expect(seen.prefs!.loaded).toBe(false);
    act(() => seen.size!.step(1));
    expect(seen.size!.size).toBe(20);
    await act(async () => load.resolve({ 'read.scriptureSize': 26, 'theme.mode': 'dark' }));
    expect(seen.prefs!.loaded).toBe(true);
    expect(seen.prefs!.freshStore).toBe(false);
    expect(seen.prefs!.prefs['read.scriptureSize']).toBe(20);
    expect(seen.prefs!.prefs['theme.mode']).toBe('dark');
    expect(save.mock.calls).toEqual([['read.scriptureSize', 20]]);
  });

  it('after a store that cannot be read: defaults, one console line, not fresh, and only the changed key is written', async () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    resetShellForTests();
    const native = installNativeDouble(window, { store: { 'read.justify': false, 'theme.mode': 'dark' } });
    native.responders['plugin:store|entries'] = () => new Promise(() => undefined);
    try {
      const seen = mountShellStore();
      // Set while the file is still being read: kept over the defaults.
      act(() => seen.prefs!.setPref('read.measure', 'wide'));
      await act(async () => vi.advanceTimersByTimeAsync(3 * 4000));
      expect(seen.prefs!.loaded).toBe(true);
      expect(seen.prefs!.freshStore).toBe(false);
      expect(seen.prefs!.prefs['read.justify']).toBe(true);
      expect(seen.prefs!.prefs['read.measure']).toBe('wide');
      expect(error.mock.calls.filter((c) => String(c[0]).startsWith('ostrane: the preferences could not be read'))).toHaveLength(1);
      await act(async () => seen.prefs!.setPref('read.leading', 'loose'));
      await act(async () => vi.advanceTimersByTimeAsync(50));
      const sets = native.calls.filter((c) => c.name === 'plugin:store|set').map((c) => c.args as { key: string; value: unknown });
      expect(sets.map((a) => [a.key, a.value])).toEqual([
        ['read.measure', 'wide'],
        ['read.leading', 'loose'],
      ]);
      // The keys the file held are left as they were.
      expect(native.storeData.get('read.justify')).toBe(false);
      expect(native.storeData.get('theme.mode')).toBe('dark');
    } finally {
      delete window.__OSTRANE__;
    }
  });

  it('an empty file is a fresh store', async () => {
    const seen = mount({ load: () => Promise.resolve({}), save: () => Promise.resolve() });
    await act(async () => undefined);
    expect([seen.prefs!.loaded, seen.prefs!.freshStore]).toEqual([true, true]);
  });

  it('keeps a value that could not be saved and logs the key', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const seen = mount({ load: () => Promise.resolve({}), save: () => Promise.reject(new Error('disk full')) });
    await act(async () => undefined);
    await act(async () => seen.prefs!.setPref('read.measure', 'wide'));
    expect(seen.prefs!.prefs['read.measure']).toBe('wide');
    expect(error).toHaveBeenCalledWith('ostrane: the preference "read.measure" could not be saved');
  });

  it('renders an absurd stored size at 18 without writing, and steps as the ladder says', async () => {
    const save = vi.fn(() => Promise.resolve());
    const seen = mount({ load: () => Promise.resolve({ 'read.scriptureSize': 5000 }), save });
    await act(async () => undefined);
    expect(seen.size!.size).toBe(18);
    expect(seen.prefs!.prefs['read.scriptureSize']).toBe(5000);
    expect(save).not.toHaveBeenCalled();
    act(() => seen.size!.step(-1));
    expect(save.mock.calls).toEqual([['read.scriptureSize', 16]]);
    act(() => seen.size!.step(0));
    expect(seen.size!.size).toBe(18);
  });

  describe('with a read begun before it mounted', () => {
    const renders: [boolean, string, boolean][] = [];
    function Probe() {
      const p = usePrefs();
      renders.push([p.loaded, p.prefs['read.measure'], p.freshStore]);
      return null;
    }
    const early = (settled: Settled<Record<string, unknown>> | null, promise?: Promise<Record<string, unknown>>) => ({
      promise: promise ?? (settled?.ok ? Promise.resolve(settled.value) : Promise.reject(new Error('unused'))),
      settled,
    });

    it.each([
      ['a stored file', { ok: true as const, value: { 'read.measure': 'wide' } }, [true, 'wide', false]],
      ['an empty file', { ok: true as const, value: {} }, [true, 'book', true]],
      ['a file that could not be read', { ok: false as const, error: new Error('locked') }, [true, 'book', false]],
    ])('takes the answer for %s into its first render and renders once', async (_name, settled, first) => {
      renders.length = 0;
      const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      const answer = early(settled);
      answer.promise.catch(() => undefined);
      const load = vi.fn(() => Promise.resolve({}));
      render(<PrefsProvider store={{ load, save: () => Promise.resolve(), takeEarly: () => answer }}><Probe /></PrefsProvider>);
      await act(async () => undefined);
      expect(renders).toEqual([first]);
      expect(load).not.toHaveBeenCalled();
      const said = error.mock.calls.filter((c) => String(c[0]).startsWith('ostrane: the preferences could not be read — locked'));
      expect(said).toHaveLength(settled.ok ? 0 : 1);
    });

    it('waits for a read still under way instead of starting another', async () => {
      renders.length = 0;
      const pending = deferred<Record<string, unknown>>();
      const load = vi.fn(() => Promise.resolve({}));
      render(<PrefsProvider store={{ load, save: () => Promise.resolve(), takeEarly: () => early(null, pending.promise) }}><Probe /></PrefsProvider>);
      expect(renders.at(-1)).toEqual([false, 'book', false]);
      await act(async () => pending.resolve({ 'read.measure': 'narrow' }));
      expect(renders.at(-1)).toEqual([true, 'narrow', false]);
      expect(load).not.toHaveBeenCalled();
    });
  });

  it('stamps the theme from the effective mode', async () => {
    const seen = mount({ load: () => Promise.resolve({ 'theme.mode': 'dark', 'theme.accent': 'blueMoon' }), save: () => Promise.resolve() });
    await act(async () => undefined);
    expect(seen.prefs!.effectiveMode).toBe('dark');
    const root = document.documentElement;
    expect([root.dataset.mode, root.dataset.brand, root.dataset.accent]).toEqual(['dark', 'ostrane', 'blue-moon']);
  });
});
