import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installNativeDouble, type NativeDouble } from '../../tests/support/native-double.js';
import {
  getCapabilities,
  isTopicsWindowAddress,
  loadPrefsChecked,
  loadPrefsRaw,
  openExternally,
  openWindow,
  passageWindowVerseId,
  pickFolder,
  pickOpenPath,
  pickSavePath,
  platformName,
  printPage,
  resetShellForTests,
  savePrefRaw,
  shareText,
  syncMenuEnabled,
  toggleMaximizeThisWindow,
} from './shell';

let native: NativeDouble;
beforeEach(() => {
  resetShellForTests();
  native = installNativeDouble(window);
});
afterEach(() => {
  vi.useRealTimers();
  delete window.__OSTRANE__;
});

describe('reading the page address', () => {
  const JOHN_3_16 = 43003016;
  it.each([
    ['?ref=43003016', JOHN_3_16],
    ['?ref=1', 1],
    ['?ref=', null],
    ['?ref=0', null],
    ['?ref=043003016', null],
    ['?ref=43003016.0', null],
    ['?ref=John%203%3A16', null],
    ['?ref=-5', null],
    ['?ref=%2043003016', null],
    ['?ref=12345678901234567', null],
    ['?view=topics', null],
    ['', null],
  ])('%s gives the verse id %s', (search, want) => {
    expect(passageWindowVerseId(search)).toBe(want);
  });

  it.each([
    ['?view=topics', true],
    ['?view=Topics', false],
    ['?view=topics2', false],
    ['?ref=5', false],
  ])('%s selects the Topics window: %s', (search, want) => {
    expect(isTopicsWindowAddress(search)).toBe(want);
  });
});

describe('capabilities', () => {
  it('follow the Linux shell, and are all false outside it', () => {
    expect(getCapabilities()).toEqual({
      windows: true,
      filesystem: true,
      nativeMenu: true,
      haptics: false,
      backGesture: false,
      deepLinks: false,
      openExternal: true,
      folderPicker: true,
      share: false,
      systemTextSize: false,
      print: true,
    });
    delete window.__OSTRANE__;
    expect(Object.values(getCapabilities()).every((v) => v === false)).toBe(true);
  });

  it('name the platform from the user agent on every call', () => {
    const ua = vi.spyOn(navigator, 'userAgent', 'get');
    ua.mockReturnValue('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)');
    expect(platformName()).toBe('linux');
    expect(getCapabilities().print).toBe(true);
    ua.mockReturnValue('Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15');
    expect(platformName()).toBe('unknown');
    expect(getCapabilities().print).toBe(false);
  });
});

describe('choosers', () => {
  it('turn a single chosen path into a list and a cancel into null', async () => {
    native.responders['plugin:dialog|open'] = '/home/u/a.json';
    await expect(
      pickOpenPath({ filters: [{ name: 'Ostrane annotations', extensions: ['json'] }] }),
    ).resolves.toEqual(['/home/u/a.json']);
    expect(native.calls.at(-1)).toEqual({
      name: 'plugin:dialog|open',
      args: { options: { multiple: false, filters: [{ name: 'Ostrane annotations', extensions: ['json'] }] } },
    });
    native.responders['plugin:dialog|open'] = null;
    await expect(pickOpenPath()).resolves.toBeNull();
  });

  it('ask for a folder in directory mode and answer the first path', async () => {
    native.responders['plugin:dialog|open'] = ['/srv/sync', '/srv/other'];
    await expect(pickFolder()).resolves.toBe('/srv/sync');
    expect(native.calls.at(-1)?.args).toEqual({ options: { directory: true, multiple: false } });
  });

  it('suggest the file name when saving', async () => {
    native.responders['plugin:dialog|save'] = '/home/u/ostrane-annotations.json';
    await expect(pickSavePath('ostrane-annotations.json')).resolves.toBe('/home/u/ostrane-annotations.json');
    expect(native.calls.at(-1)?.args).toEqual({ options: { defaultPath: 'ostrane-annotations.json' } });
  });
});

describe('shell commands', () => {
  it('openWindow answers the label, and null when the shell refuses', async () => {
    native.responders.openWindow = (args: unknown) => {
      expect(args).toEqual({ request: { kind: 'topics' } });
      return 'topics';
    };
    await expect(openWindow({ kind: 'topics' })).resolves.toBe('topics');
    native.responders.openWindow = () => Promise.reject('no such book');
    await expect(openWindow({ kind: 'passage', ref: 'Zz 1' })).resolves.toBeNull();
  });

  it('swallow refusals of the menu commands and of window operations', async () => {
    await expect(syncMenuEnabled({ 'bible.nextChapter': false })).resolves.toBeUndefined();
    expect(native.calls.at(-1)).toEqual({ name: 'menuEnabledSet', args: { enabled: { 'bible.nextChapter': false } } });
    await expect(toggleMaximizeThisWindow()).resolves.toBeUndefined();
  });

  it('print and open links through the page API, and refuse by name without the capability', async () => {
    native.responders['plugin:webview|print'] = null;
    native.responders['plugin:opener|open_url'] = () => Promise.reject('the address is outside the opener scope');
    await printPage();
    expect(native.calls.at(-1)?.name).toBe('plugin:webview|print');
    await expect(openExternally('https://elsewhere.test/')).rejects.toMatchObject({
      code: 'internal',
      message: 'the address is outside the opener scope',
    });
    await expect(shareText('John 3:16')).rejects.toMatchObject({
      code: 'unavailable',
      message: 'Cannot share: this build has no share sheet — gate on getCapabilities().share',
    });
    delete window.__OSTRANE__;
    await expect(printPage()).rejects.toMatchObject({
      code: 'unavailable',
      message: 'Cannot print: this build has no print — gate on getCapabilities().print',
    });
    await expect(openExternally('https://x.test/')).rejects.toMatchObject({
      code: 'unavailable',
      message: 'Cannot open https://x.test/: this build has no OS opener.',
    });
  });
});

describe('the preferences store', () => {
  it('loads every entry of prefs.json into an object', async () => {
    resetShellForTests();
    native = installNativeDouble(window, { store: { 'ui.density': 'dense', 'read.scriptureSize': 20 } });
    await expect(loadPrefsRaw()).resolves.toEqual({ 'ui.density': 'dense', 'read.scriptureSize': 20 });
    expect(native.calls[0]).toEqual({ name: 'plugin:store|load', args: { path: 'prefs.json' } });
  });

  it('retries a stuck load with a fresh store and gives up with {} after three attempts', async () => {
    vi.useFakeTimers();
    native.responders['plugin:store|entries'] = () => new Promise(() => undefined);
    const result = loadPrefsRaw();
    await vi.advanceTimersByTimeAsync(3 * 4000);
    await expect(result).resolves.toEqual({});
    expect(native.calls.filter((c) => c.name === 'plugin:store|load')).toHaveLength(3);
  });

  it('says that the store could not be read, where an empty file answers {}', async () => {
    native.responders['plugin:store|entries'] = () => Promise.reject('the file is locked');
    await expect(loadPrefsChecked()).rejects.toMatchObject({ message: 'the file is locked' });
    expect(native.calls.filter((c) => c.name === 'plugin:store|load')).toHaveLength(3);
    native.responders['plugin:store|entries'] = () => [];
    await expect(loadPrefsChecked()).resolves.toEqual({});
  });

  it('recovers on the second attempt after a rejected load', async () => {
    let loads = 0;
    native.responders['plugin:store|load'] = () => (++loads === 1 ? Promise.reject('busy') : null);
    native.storeData.set('theme.accent', 'forest');
    await expect(loadPrefsRaw()).resolves.toEqual({ 'theme.accent': 'forest' });
  });

  it('writes one key then saves, and a failed write starts from a fresh store next time', async () => {
    await savePrefRaw('ui.density', 'compact');
    expect(native.calls.map((c) => c.name)).toEqual(['plugin:store|load', 'plugin:store|set', 'plugin:store|save']);
    native.responders['plugin:store|save'] = () => Promise.reject('disk full');
    await expect(savePrefRaw('ui.density', 'dense')).rejects.toMatchObject({ message: 'disk full' });
    native.responders['plugin:store|save'] = null;
    await savePrefRaw('ui.density', 'dense');
    expect(native.calls.filter((c) => c.name === 'plugin:store|load')).toHaveLength(2);
    expect(native.storeData.get('ui.density')).toBe('dense');
  });
});
