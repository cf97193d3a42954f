import { createShellClient, invokeDirect, isInsideShell, type OstraneApi } from './api';
import { resetEarlyForTests, startEarlyRequests } from './early';
import type { OstraneEvent } from './records';
import { nativeApi } from './native';
import { isTopicsWindowAddress, loadPrefsChecked, passageWindowVerseId } from './shell';

/** Opens one upstream subscription and answers the function that closes it. */
export type EventSource = (handler: (event: OstraneEvent) => void) => () => void;
export type OstraneEventListener = (event: OstraneEvent) => void;

let adapter: OstraneApi | null = null;
let source: EventSource | null = null;
let initializing: Promise<OstraneApi> | null = null;

const listeners = new Set<OstraneEventListener>();
let closeUpstream: (() => void) | null = null;

function dispatch(event: OstraneEvent): void {
  // A copy: a listener may subscribe or unsubscribe while the event is delivered.
  for (const listener of Array.from(listeners)) {
    if (!listeners.has(listener)) continue;
    try {
      listener(event);
    } catch (e) {
      console.error('ostrane: a ostrane event listener threw', e);
    }
  }
}

// The upstream is open while anyone listens. The page bridge puts its handler in place before
// it asks the native side, so a listener is live from the moment it subscribes.
function openUpstream(): void {
  if (closeUpstream !== null || source === null || listeners.size === 0) return;
  closeUpstream = source(dispatch);
}

function closeUpstreamNow(): void {
  const close = closeUpstream;
  closeUpstream = null;
  if (close !== null) close();
}

function install(next: OstraneApi, events: EventSource | null): OstraneApi {
  closeUpstreamNow();
  adapter = next;
  source = events;
  openUpstream();
  return next;
}

/** Builds the adapter once; inside the shell it also installs the engine event source. */
export function initApi(): Promise<OstraneApi> {
  if (adapter !== null) return Promise.resolve(adapter);
  if (initializing === null) {
    if (!isInsideShell()) return Promise.resolve(install(createShellClient(), null));
    // The main window's first render waits for these; the other windows read other things.
    if (!isTopicsWindowAddress() && passageWindowVerseId() === null) startEarlyRequests(invokeDirect, loadPrefsChecked, nativeApi());
    initializing = import('./event-source').then(
      ({ onOstraneEvent }) => {
        initializing = null;
        return adapter ?? install(createShellClient(), onOstraneEvent);
      },
      (e: unknown) => {
        initializing = null;
        throw e;
      },
    );
  }
  return initializing;
}

export function getApi(): OstraneApi {
  if (adapter !== null) return adapter;
  if (isInsideShell()) throw new Error('getApi was called before initApi finished');
  return install(createShellClient(), null);
}

/** The upstream source now installed, so a window can wrap it before handing it to setApi. */
export function currentEventSource(): EventSource | null {
  return source;
}

/** Replaces the adapter and the upstream source; registered listeners move to the new source. */
export function setApi(next: OstraneApi, events?: EventSource): void {
  install(next, events ?? null);
}

/** The adapter when initApi has finished (or outside the shell, once one was made), else null. */
export function peekApi(): OstraneApi | null {
  return adapter;
}

// Bound methods, one per adapter and member, so a hook that depends on api.x sees the same
// function on every render until the adapter is replaced.
const bound = new WeakMap<object, Map<PropertyKey, unknown>>();

// Probes by the language and by libraries (a thenable check, React's element tag, symbols) are
// answered without touching the adapter, so they never throw before initApi has finished.
const PROBES = new Set<PropertyKey>(['then', '$$typeof', 'toJSON']);

/** Reads every member from the current adapter, so surfaces never hold on to one. */
export const api: OstraneApi = new Proxy({} as OstraneApi, {
  get(_target, key) {
    if (typeof key === 'symbol' || PROBES.has(key)) return undefined;
    const current = getApi() as unknown as Record<PropertyKey, unknown>;
    const member = current[key];
    if (typeof member !== 'function') return member;
    let cache = bound.get(current);
    if (cache === undefined) {
      cache = new Map();
      bound.set(current, cache);
    }
    const cached = cache.get(key) as { of: unknown; fn: unknown } | undefined;
    if (cached !== undefined && cached.of === member) return cached.fn;
    const fn = (member as (...a: unknown[]) => unknown).bind(current);
    cache.set(key, { of: member, fn });
    return fn;
  },
  has(_target, key) {
    if (typeof key === 'symbol' || PROBES.has(key)) return false;
    return key in getApi();
  },
});

export function subscribeOstraneEvents(listener: OstraneEventListener): () => void {
  if (adapter === null) {
    initApi().catch((e: unknown) => console.error('ostrane: the command client could not start', e));
  }
  // A function object of its own, so the same listener can be subscribed twice and removed once each.
  const entry: OstraneEventListener = (event) => listener(event);
  listeners.add(entry);
  openUpstream();
  let done = false;
  return () => {
    if (done) return;
    done = true;
    listeners.delete(entry);
    if (listeners.size === 0) closeUpstreamNow();
  };
}

/** The label the shell gave this window, or null. */
export function currentWindowLabel(): string | null {
  const label = nativeApi()?.window?.label;
  return typeof label === 'string' && label.length > 0 ? label : null;
}

/** Native menu clicks addressed to this window; outside the shell nothing. */
export function subscribeMenuCommands(listener: (id: string) => void): () => void {
  let dead = false;
  let close: (() => void) | null = null;
  if (isInsideShell()) {
    import('./event-source').then(
      ({ onMenuCommand }) => {
        if (!dead) close = onMenuCommand(currentWindowLabel(), listener);
      },
      (e: unknown) => console.error('ostrane: could not attach the native menu listener', e),
    );
  }
  return () => {
    if (dead) return;
    dead = true;
    if (close !== null) {
      close();
      close = null;
    }
  };
}

/** Test seam: forgets the adapter, the source and every listener. */
export function resetClientForTests(): void {
  closeUpstreamNow();
  listeners.clear();
  adapter = null;
  source = null;
  initializing = null;
  resetEarlyForTests();
}
