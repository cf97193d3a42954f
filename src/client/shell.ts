import { callShell, isInsideShell } from './api';
import { takeEarlyPrefs, type EarlyAnswer } from './early';
import { ApiError, toApiError } from './errors';
import { nativeApi, type NativeStore } from './native';

/** What this build can do, so a shell-bound command hides rather than fails. */
export interface Capabilities {
  windows: boolean;
  filesystem: boolean;
  nativeMenu: boolean;
  haptics: boolean;
  backGesture: boolean;
  deepLinks: boolean;
  openExternal: boolean;
  folderPicker: boolean;
  share: boolean;
  systemTextSize: boolean;
  print: boolean;
}

export type PlatformName = 'linux' | 'unknown';

export type WindowRequest = { kind: 'passage'; ref: string; title?: string } | { kind: 'topics' };

function userAgent(): string {
  return typeof navigator === 'undefined' ? '' : navigator.userAgent;
}

export function platformName(): PlatformName {
  return /\bLinux\b|\bX11\b/i.test(userAgent()) ? 'linux' : 'unknown';
}

const NONE: Capabilities = {
  windows: false,
  filesystem: false,
  nativeMenu: false,
  haptics: false,
  backGesture: false,
  deepLinks: false,
  openExternal: false,
  folderPicker: false,
  share: false,
  systemTextSize: false,
  print: false,
};

/** Read afresh on every call; cheap enough for a test run on every keystroke. */
export function getCapabilities(): Capabilities {
  if (!isInsideShell() || platformName() !== 'linux') return { ...NONE };
  return {
    ...NONE,
    windows: true,
    filesystem: true,
    nativeMenu: true,
    openExternal: true,
    folderPicker: true,
    print: true,
  };
}

export function hasWindowApi(): boolean {
  return getCapabilities().windows;
}

// The window and file calls a user's action makes load with the first one: nothing at start
// makes one. Each answers as its body does.
type Actions = typeof import('./shell-actions');
function later<K extends keyof Actions>(name: K): Actions[K] {
  const call = (...args: unknown[]) => import('./shell-actions').then((m) => (m[name] as (...a: unknown[]) => Promise<unknown>)(...args));
  return call as Actions[K];
}

export const pickSavePath = later('pickSavePath');
export const pickOpenPath = later('pickOpenPath');
export const pickFolder = later('pickFolder');
export const printPage = later('printPage');
export const openExternally = later('openExternally');
export const shareText = later('shareText');
export const minimizeThisWindow = later('minimizeThisWindow');
export const toggleMaximizeThisWindow = later('toggleMaximizeThisWindow');

/** A shell without the command keeps a too generous menu rather than failing. */
export async function syncMenuShortcuts(overrides: Record<string, string>): Promise<void> {
  if (!isInsideShell()) return;
  await callShell('menuShortcutsSet', { overrides }).catch(() => undefined);
}

export async function syncMenuEnabled(enabled: Record<string, boolean>): Promise<void> {
  if (!isInsideShell()) return;
  await callShell('menuEnabledSet', { enabled }).catch(() => undefined);
}

export async function setBackConsumable(consumable: boolean): Promise<void> {
  if (!getCapabilities().backGesture) return;
  await callShell('setBackConsumable', { consumable }).catch(() => undefined);
}

/** The label of the window opened or focused; null means: show it in this window instead. */
export async function openWindow(request: WindowRequest): Promise<string | null> {
  if (!isInsideShell()) return null;
  try {
    const label = await callShell('openWindow', { request });
    return typeof label === 'string' ? label : null;
  } catch {
    return null;
  }
}

function currentSearch(): string {
  return typeof window === 'undefined' ? '' : window.location.search;
}

/** The verse id in "index.html?ref=<verseId>", or null for anything that is not a plain positive integer. */
export function passageWindowVerseId(search: string = currentSearch()): number | null {
  const raw = new URLSearchParams(search).get('ref');
  if (raw === null || !/^[1-9][0-9]*$/.test(raw)) return null;
  const n = Number(raw);
  return Number.isSafeInteger(n) ? n : null;
}

/** Whether the address is the Topics window's, "index.html?view=topics". */
export function isTopicsWindowAddress(search: string = currentSearch()): boolean {
  return new URLSearchParams(search).get('view') === 'topics';
}

// The preferences store. The handle is shared until a failure clears it, so a stuck
// or failed load is never awaited again.
export const PREFS_FILE = 'prefs.json';
const LOAD_ATTEMPTS = 3;
const LOAD_TIMEOUT_MS = 4000;
let prefsHandle: Promise<NativeStore> | null = null;

function prefsStore(): Promise<NativeStore> {
  const native = nativeApi();
  if (native === null) return Promise.reject(new ApiError('unavailable', 'The preferences store needs the desktop shell.'));
  if (prefsHandle === null) {
    try {
      prefsHandle = native.store.load(PREFS_FILE);
    } catch (e) {
      prefsHandle = Promise.reject(e);
    }
  }
  return prefsHandle;
}

function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error('timed out')), ms);
  });
  return Promise.race([work, timeout]).finally(() => clearTimeout(timer));
}

function entriesToObject(entries: unknown): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (!Array.isArray(entries)) throw new Error('the store answered no entry list');
  for (const entry of entries) {
    if (Array.isArray(entry) && entry.length === 2 && typeof entry[0] === 'string') {
      out[entry[0]] = entry[1];
    }
  }
  return out;
}

/**
 * Every stored preference, or a rejection naming why the store could not be read after
 * three attempts, so the caller can tell an unreadable file from an empty one.
 */
export async function loadPrefsChecked(): Promise<Record<string, unknown>> {
  if (!isInsideShell()) return {};
  let last: unknown = null;
  for (let attempt = 0; attempt < LOAD_ATTEMPTS; attempt++) {
    try {
      const entries = await withTimeout(
        prefsStore().then((s) => s.entries()),
        LOAD_TIMEOUT_MS,
      );
      return entriesToObject(entries);
    } catch (e) {
      last = e;
      prefsHandle = null;
    }
  }
  throw toApiError(last);
}

/** The preferences read begun at the client's start, handed over once; null when none is held. */
export function takeStartPrefs(): EarlyAnswer<Record<string, unknown>> | null {
  return takeEarlyPrefs(nativeApi());
}

/** Every stored preference; after three failed attempts an empty object, so every key takes its default. */
export async function loadPrefsRaw(): Promise<Record<string, unknown>> {
  try {
    return await loadPrefsChecked();
  } catch {
    return {};
  }
}

/** Writes one key and saves the whole file; a failure clears the handle so the next write starts afresh. */
export async function savePrefRaw(key: string, value: unknown): Promise<void> {
  if (!isInsideShell()) return;
  try {
    const store = await prefsStore();
    await store.set(key, value);
    await store.save();
  } catch (e) {
    prefsHandle = null;
    throw toApiError(e);
  }
}

export function resetShellForTests(): void {
  prefsHandle = null;
}
