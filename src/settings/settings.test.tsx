import { cleanup, act, fireEvent, render as renderBare, renderHook, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement, ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installNativeDouble, type NativeDouble } from '../../tests/support/native-double.js';
import { createShellClient, setApi, type MergeReport, type SyncStatus } from '../client';
import { CommandRegistry, type Command } from '../commands/registry';
import { registryWrapper } from '../commands/context.fixture';
import { DEFAULT_PREFS } from '../shared/prefs';
import { PrefsProvider, usePrefs, type PrefsStore } from '../shared/prefs-provider';
import { AdvancedPane } from './AdvancedPane';
import { chordCandidate, chordRefusal } from './chord';
import { getSettingsPanes, registerSettingsPane, useSettingsPanes } from './registry';
import { SettingsScreen } from './SettingsScreen';
import { ShortcutsPane } from './ShortcutsPane';
import { SyncPane } from './SyncPane';
import { arrived, lastSync, peerName, staleSentence, when } from './sync-text';

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});
const render = (ui: ReactElement) => renderBare(ui, { wrapper: registryWrapper(registry) });

let native: NativeDouble;
let saved: [string, unknown][];
const store = (initial: Record<string, unknown> = {}): PrefsStore => ({
  load: () => Promise.resolve(initial),
  save: (k, v) => {
    saved.push([k, v]);
    return Promise.resolve();
  },
});
function withPrefs(children: ReactNode, initial?: Record<string, unknown>) {
  return <PrefsProvider store={store(initial)}>{children}</PrefsProvider>;
}
function shell(responders: Record<string, unknown>) {
  native = installNativeDouble(window, { responders });
  setApi(createShellClient());
}
beforeEach(() => {
  saved = [];
  shell({});
});
afterEach(() => {
  delete (window as { __OSTRANE__?: unknown }).__OSTRANE__;
  cleanup();
});
const engineCalls = () => native.calls.filter((c) => !c.name.startsWith('plugin:')).map((c) => c.name);

describe('the pane registry', () => {
  it('keeps one pane per category in order, and notifies on change', () => {
    const a = registerSettingsPane({ category: 'Sync', order: 40, render: () => 'a' });
    const b = registerSettingsPane({ category: 'Appearance', order: 20, render: () => 'b' });
    const c = registerSettingsPane({ category: 'Sync', order: 45, render: () => 'c' });
    expect(getSettingsPanes().map((p) => [p.category, p.order])).toEqual([
      ['Appearance', 20],
      ['Sync', 45],
    ]);
    a(); // the replaced pane's remover leaves its successor alone
    expect(getSettingsPanes().map((p) => p.order)).toEqual([20, 45]);
    b();
    c();
    expect(getSettingsPanes()).toEqual([]);
  });

  it('gives a component the panes registered before it subscribed, and later ones', () => {
    const first = registerSettingsPane({ category: 'About', order: 90, render: () => null });
    const { result } = renderHook(() => useSettingsPanes());
    expect(result.current.map((p) => p.category)).toEqual(['About']);
    let second: () => void = () => {};
    act(() => {
      second = registerSettingsPane({ category: 'Reading', order: 30, render: () => null });
    });
    expect(result.current.map((p) => p.category)).toEqual(['Reading', 'About']);
    act(() => {
      second();
      first();
    });
    expect(result.current).toEqual([]);
  });
});

const REPORT: MergeReport = {
  filesRead: 2,
  filesRejected: [],
  highlightsAdded: 3,
  highlightsUpdated: 1,
  notesAdded: 0,
  notesUpdated: 2,
  bookmarksAdded: 0,
  bookmarksUpdated: 0,
  recordsDropped: [],
  noteConflictsRecorded: 0,
  clockWarnings: [],
};
const fmt = (d: Date) => `T${d.getTime()}`;

describe('the Sync pane’s sentences', () => {
  it.each([
    { s: { lastError: 'x', lastExportAt: 0, lastImportAt: 5 }, error: 'x', text: 'It has not written successfully yet. Nothing you have written is lost — your notes are in this app’s own database.' },
    { s: { lastError: 'x', lastExportAt: null, lastImportAt: null }, error: 'x', text: /^It has not written successfully yet/ },
    { s: { lastError: 'Disk gone', lastExportAt: 7, lastImportAt: null }, error: 'Disk gone', text: "It last wrote successfully on T7. Nothing you have written is lost — your notes are in this app's own database." },
    { s: { lastError: null, lastExportAt: 7, lastImportAt: 9 }, error: null, text: 'Wrote T7. Read the other devices T9.' },
    { s: { lastError: '', lastExportAt: null, lastImportAt: 9 }, error: null, text: 'Read the other devices T9.' },
    { s: { lastError: null, lastExportAt: 0, lastImportAt: 0 }, error: null, text: 'Nothing written yet — the next change you make goes to the folder within a few seconds.' },
  ])('last sync from $s', ({ s, error, text }) => {
    const out = lastSync(s as Pick<SyncStatus, 'lastError' | 'lastExportAt' | 'lastImportAt'>, fmt);
    expect(out.error).toBe(error);
    if (typeof text === 'string') expect(out.text).toBe(text);
    else expect(out.text).toMatch(text);
  });

  it('reads a time of 0, null or absent as never, not 1970', () => {
    expect([when(0, fmt), when(null, fmt), when(undefined, fmt), when(1, fmt)]).toEqual([null, null, null, 'T1']);
  });

  it.each([
    { r: { ...REPORT, filesRead: 0 }, text: 'No other device has written to this folder yet.', rejected: null },
    { r: REPORT, text: '4 highlights and 2 notes, from 2 file(s).', rejected: null },
    {
      r: { ...REPORT, filesRejected: [{ deviceId: null, fileName: 'a', reason: 'not JSON' }, { deviceId: null, fileName: 'b', reason: 'later' }] },
      text: '4 highlights and 2 notes, from 2 file(s).',
      rejected: ' 2 file(s) could not be read: not JSON',
    },
  ])('what arrived ($text)', ({ r, text, rejected }) => {
    expect(arrived(r)).toEqual({ text, rejected });
  });

  it('names peers and the stale marks', () => {
    expect(peerName({ deviceId: 'd1', deviceName: 'ann (linux)' })).toBe('ann (linux)');
    expect(peerName({ deviceId: 'd2', deviceName: '' })).toBe('d2 (unreadable)');
    expect(staleSentence({ staleHighlights: 0, staleNotes: 0 })).toBeNull();
    expect(staleSentence({ staleHighlights: 0, staleNotes: 2 })).toBe(
      '0 highlight(s) and 2 note(s) need attention: the text they were written against has changed, and nothing was moved for them.',
    );
  });
});

const STATUS: SyncStatus = {
  folder: '/home/ann/Sync',
  deviceId: 'me',
  deviceName: 'ann (linux)',
  lastExportAt: null,
  lastImportAt: null,
  peers: [
    { deviceId: 'p1', deviceName: '<b>desk</b>', exportedAt: 1, importedAt: 1 },
    { deviceId: 'p2', deviceName: '', exportedAt: 1, importedAt: 1 },
  ],
  noteConflicts: [],
  staleHighlights: 0,
  staleNotes: 0,
  lastReport: null,
  lastError: 'The folder <x> is gone',
};
const OFF: SyncStatus = { ...STATUS, folder: null, peers: [], lastError: null };

describe('the Sync pane', () => {
  it('a cancelled chooser says nothing and changes nothing', async () => {
    shell({ getSyncStatus: OFF, 'plugin:dialog|open': null });
    render(<SyncPane />);
    fireEvent.click(await screen.findByRole('button', { name: 'Choose a folder…' }));
    await screen.findByRole('button', { name: 'Choose a folder…' });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(engineCalls()).toEqual(['getSyncStatus']);
  });

  it('a refused folder shows the engine’s sentence and keeps the folder in force', async () => {
    shell({
      getSyncStatus: OFF,
      'plugin:dialog|open': '/tmp/live',
      setSyncFolder: { status: 'refused', value: { reason: 'The folder holds the live annotation database files.' } },
    });
    render(<SyncPane />);
    fireEvent.click(await screen.findByRole('button', { name: 'Choose a folder…' }));
    expect((await screen.findByRole('alert')).textContent).toBe('The folder holds the live annotation database files.');
    expect(screen.getByText('Off. Your notes and highlights stay on this device.')).toBeDefined();
    expect(engineCalls()).toEqual(['getSyncStatus', 'setSyncFolder']);
  });

  it('a chosen folder is read again and shows the rows, outside text as text', async () => {
    let status = OFF;
    shell({
      getSyncStatus: () => status,
      'plugin:dialog|open': '/home/ann/Sync',
      setSyncFolder: (args: { path: string }) => {
        status = STATUS;
        return { status: 'ok', value: { path: args.path } };
      },
    });
    const { container } = render(<SyncPane />);
    fireEvent.click(await screen.findByRole('button', { name: 'Choose a folder…' }));
    expect(await screen.findByText('/home/ann/Sync')).toBeDefined();
    expect(screen.getByRole('button', { name: 'Change…' })).toBeDefined();
    expect(screen.getByText('The folder <x> is gone').tagName).toBe('STRONG');
    expect(screen.getByText('<b>desk</b>')).toBeDefined();
    expect(screen.getByText('p2 (unreadable)')).toBeDefined();
    expect(container.querySelector('b, x')).toBeNull();
    expect(native.calls.find((c) => c.name === 'setSyncFolder')?.args).toEqual({ path: '/home/ann/Sync' });
  });

  it('stop syncing sends only the folder’s removal, then reads again', async () => {
    let status = STATUS;
    shell({
      getSyncStatus: () => status,
      setSyncFolder: () => {
        status = OFF;
        return { status: 'ok', value: { path: '' } };
      },
    });
    render(<SyncPane />);
    fireEvent.click(await screen.findByRole('button', { name: 'Stop syncing' }));
    await screen.findByRole('button', { name: 'Choose a folder…' });
    expect(engineCalls()).toEqual(['getSyncStatus', 'setSyncFolder', 'getSyncStatus']);
    expect(native.calls.find((c) => c.name === 'setSyncFolder')?.args).toEqual({ path: null });
  });

  it('a failed status read says so and shows no folder rows', async () => {
    shell({ getSyncStatus: () => Promise.reject('The annotations store is not in this build') });
    render(<SyncPane />);
    expect((await screen.findByRole('alert')).textContent).toBe('Sync could not be set up — The annotations store is not in this build');
    expect(screen.queryByRole('button', { name: 'Stop syncing' })).toBeNull();
  });

  it('a stop that fails says so and still names the folder in force', async () => {
    shell({ getSyncStatus: STATUS, setSyncFolder: () => Promise.reject('The folder could not be released') });
    render(<SyncPane />);
    fireEvent.click(await screen.findByRole('button', { name: 'Stop syncing' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Sync could not be set up — The folder could not be released');
    expect(screen.getByText('/home/ann/Sync')).toBeDefined();
    expect(screen.queryByText('Off. Your notes and highlights stay on this device.')).toBeNull();
    expect(screen.getByRole('button', { name: 'Change…' })).toBeDefined();
    expect(screen.getByRole('button', { name: 'Stop syncing' })).toBeDefined();
    expect(screen.getByText('ann (linux) — writes one file of its own and reads every other device\'s.')).toBeDefined();
  });

  it('a choice that fails keeps the folder’s rows, Stop syncing included', async () => {
    shell({ getSyncStatus: STATUS, 'plugin:dialog|open': '/elsewhere', setSyncFolder: () => Promise.reject('The folder could not be read') });
    render(<SyncPane />);
    fireEvent.click(await screen.findByRole('button', { name: 'Change…' }));
    expect((await screen.findByRole('alert', { name: '' })).textContent).toBe('Sync could not be set up — The folder could not be read');
    expect(screen.getByRole('button', { name: 'Stop syncing' })).toBeDefined();
  });

  // The web view drops the focus of a button disabled while it works, and the native chooser
  // takes it meanwhile; the double's answers do the same.
  it.each([
    ['choosing a folder', OFF, 'Choose a folder…', 'Change…'],
    ['stopping', STATUS, 'Stop syncing', 'Choose a folder…'],
  ])('after %s the keyboard focus is back on the folder button', async (_what, initial, press, landing) => {
    let status: SyncStatus = initial;
    let dropped = 0;
    // Focus leaves for an element that then goes, as it leaves for the chooser's window.
    const drop = () => {
      const away = document.body.appendChild(document.createElement('input'));
      away.focus();
      away.remove();
      if (document.activeElement === document.body) dropped++;
    };
    shell({
      getSyncStatus: () => status,
      'plugin:dialog|open': () => {
        drop();
        return '/home/ann/Sync';
      },
      setSyncFolder: (args: { path: string | null }) => {
        drop();
        status = args.path === null ? OFF : STATUS;
        return { status: 'ok', value: { path: args.path ?? '' } };
      },
    });
    render(<SyncPane />);
    const button = await screen.findByRole('button', { name: press });
    button.focus();
    fireEvent.click(button);
    const landed = await screen.findByRole('button', { name: landing });
    await waitFor(() => expect(document.activeElement).toBe(landed));
    expect(dropped).toBeGreaterThan(0);
  });

  it.each<[string, boolean[], string[] | null]>([
    ['both offered', [true, true], ['Export…', 'Import…']],
    ['import withheld', [true, false], ['Export…']],
    ['neither offered: no group', [false, false], null],
  ])('offers export and import only while their commands are offered: %s', async (_, offered, buttons) => {
    shell({ getSyncStatus: OFF });
    const run = vi.fn();
    const c = (id: string, on: boolean): Command => ({ id, label: id, group: 'Annotate', ...(on ? {} : { when: () => false }), run });
    registry.register([c('annotate.exportNotes', offered[0]!), c('annotate.importNotes', offered[1]!)]);
    render(<SyncPane />);
    await screen.findByRole('button', { name: 'Choose a folder…' });
    const group = screen.queryByRole('region', { name: 'Export and import' });
    expect(group === null ? null : within(group).getAllByRole('button').map((b) => b.textContent)).toEqual(buttons);
  });
});

describe('recording a shortcut', () => {
  const run = () => {};
  const search: Command = { id: 'search.open', label: 'Search…', group: 'Bible', shortcut: 'mod+F', run };
  const focus: Command = { id: 'view.focus', label: 'Focus', group: 'View', shortcut: 'mod+.', run };

  it.each([
    [{ key: 'Shift', shiftKey: true }, null],
    [{ key: 'Control', ctrlKey: true }, null],
    [{ key: 'CapsLock' }, null],
    [{ key: 'f', ctrlKey: true }, 'mod+f'],
    [{ key: 'F', ctrlKey: true, shiftKey: true }, 'mod+Shift+f'],
    [{ key: 'k', metaKey: true, altKey: true }, 'mod+alt+k'],
    [{ key: 'F5' }, 'F5'],
    [{ key: ' ', shiftKey: true }, 'Shift+Space'],
  ])('builds the candidate of %j as %j', (press, candidate) => {
    expect(chordCandidate({ ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...press })).toBe(candidate);
  });

  it('refuses in order: not a chord, then bound elsewhere naming that command; accepts its own', () => {
    expect(chordRefusal('mod+alt+k', focus, [search, focus], {})).toMatch(/pairs Alt with Ctrl/);
    expect(chordRefusal('mod+f', focus, [search, focus], {})).toBe('"Ctrl+F" is already bound to Search…');
    expect(chordRefusal('mod+.', search, [search, focus], {})).toBe('"Ctrl+." is already bound to Focus.');
    expect(chordRefusal('mod+f', search, [search, focus], {})).toBeNull();
    // A rebound command no longer holds its default chord.
    expect(chordRefusal('mod+f', focus, [search, focus], { 'search.open': 'mod+Shift+F' })).toBeNull();
  });

  it('claims every press, saves an accepted chord, keeps the old one on Escape or refusal', async () => {
    registry.register([search, focus]);
    render(withPrefs(<ShortcutsPane />));
    const key = await screen.findByRole('button', { name: 'Change the shortcut for Focus' });
    expect(key.textContent).toBe('Ctrl+.');
    fireEvent.click(key);
    expect(key.textContent).toBe('Press a key…');
    expect(fireEvent.keyDown(key, { key: 'Shift', shiftKey: true })).toBe(false);
    expect(fireEvent.keyDown(key, { key: 'f', ctrlKey: true })).toBe(false);
    expect(screen.getByRole('alert').textContent).toBe('"Ctrl+F" is already bound to Search…');
    fireEvent.keyDown(key, { key: 'Escape' });
    expect(key.textContent).toBe('Ctrl+.');
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(key);
    fireEvent.keyDown(key, { key: 'j', ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(key.textContent).toBe('Ctrl+Shift+J'));
    expect(saved).toEqual([['shortcuts.overrides', { 'view.focus': 'mod+Shift+j' }]]);
  });

  it('shows why a stored override cannot be used, and Not set', async () => {
    registry.register([search, focus]);
    render(withPrefs(<ShortcutsPane />, { 'shortcuts.overrides': { 'view.focus': 'mod+alt+k' } }));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Change the shortcut for Focus' }).textContent).toBe('Not set'));
    expect(screen.getByRole('alert').textContent).toMatch(/^The saved shortcut cannot be used/);
  });
});

describe('Reset settings', () => {
  it('asks first, then writes every default and sends the engine nothing', async () => {
    function Probe() {
      const { prefs } = usePrefs();
      return <output>{`${prefs['ui.density']} ${prefs['theme.accent']}`}</output>;
    }
    render(withPrefs(<><AdvancedPane /><Probe /></>, { 'ui.density': 'comfortable', 'theme.accent': 'rose', 'read.justify': false }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('comfortable rose'));
    fireEvent.click(screen.getByRole('button', { name: 'Reset settings' }));
    const ask = screen.getByRole('group', { name: 'Reset every setting?' });
    fireEvent.click(within(ask).getByRole('button', { name: 'Cancel' }));
    expect(saved).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Reset settings' }));
    fireEvent.click(screen.getByRole('button', { name: 'Reset' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('compact brivel'));
    expect(Object.fromEntries(saved)).toEqual(DEFAULT_PREFS);
    expect(engineCalls()).toEqual([]);
    expect(screen.queryByRole('group', { name: 'Reset every setting?' })).toBeNull();
  });
});

describe('Settings by pointer', () => {
  const pointer = (coarse: boolean) =>
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: coarse && q === '(pointer: coarse)', media: q, addEventListener: () => undefined, removeEventListener: () => undefined }));
  afterEach(() => vi.unstubAllGlobals());
  const description = (label: string) => screen.getByText(label, { selector: '.zvo-settings-label, .zvo-settings-label *' }).closest('.zvo-settings-row')!.querySelector('.zvo-setting-desc')!.textContent;

  it.each<[string, boolean, string[], string, string, string]>([
    [
      'with a mouse',
      false,
      ['Appearance', 'Reading', 'Sync', 'Shortcuts', 'Advanced', 'About'],
      'Links, markers and the verse cursor. Scripture stays ink, apart from the words of Christ when those are set in blue.',
      '18',
      'On a touch screen, tapping a blank part of the page hides and shows the bars. A mouse and keyboard use Focus in the View menu, and Escape to leave it.',
    ],
    [
      'under a coarse pointer',
      true,
      ['Appearance', 'Reading', 'Sync', 'Advanced', 'About'],
      'Links and markers. Scripture stays ink, apart from the words of Christ when those are set in blue.',
      'Size 18',
      'Tapping a blank part of the page, beside or between the verses, hides and shows the bars. Tapping a verse selects it. Focus in the menu hides them too.',
    ],
  ])('%s: its categories and the words that name the pointer', async (_, coarse, categories, accent, size, tap) => {
    pointer(coarse);
    shell({ getSyncStatus: OFF });
    render(withPrefs(<SettingsScreen onClose={() => undefined} />));
    await waitFor(() => expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(categories));
    expect(description('Accent')).toBe(accent);
    fireEvent.click(screen.getByRole('tab', { name: 'Reading' }));
    expect(description('Size')).toBe(size);
    expect(description('Tap to show the toolbars')).toBe(tap);
  });
});

