import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installNativeDouble, type NativeDouble } from '../../tests/support/native-double.js';
import { createShellClient } from './api';
import type { BookSummary, OstraneEvent } from './records';
import {
  api,
  currentEventSource,
  currentWindowLabel,
  getApi,
  initApi,
  peekApi,
  resetClientForTests,
  setApi,
  subscribeMenuCommands,
  subscribeOstraneEvents,
  type EventSource,
} from './client';

// A few turns of the event loop: enough for the lazily loaded event module and the listen reply.
const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};
const ENGINE = 'ostrane://event';
const MENU = 'menu://command';

let native: NativeDouble;
beforeEach(async () => {
  await import('./event-source');
  resetClientForTests();
  native = installNativeDouble(window, { label: 'passage-john-3-16' });
});
afterEach(() => {
  resetClientForTests();
  delete window.__OSTRANE__;
});

describe('engine event fan-out', () => {
  it('opens one upstream listener for many subscribers and keeps going past a throwing one', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const seen: string[] = [];
    subscribeOstraneEvents(() => {
      throw new Error('boom');
    });
    subscribeOstraneEvents((e) => seen.push(`b:${e.kind}`));
    subscribeOstraneEvents((e) => seen.push(`c:${e.kind}`));
    await settle();
    expect(native.listenerCount(ENGINE)).toBe(1);
    expect(native.listenerTargets(ENGINE)).toEqual([null]);
    await native.emit(ENGINE, { kind: 'annotationsChanged', value: { verseIds: [] } });
    expect(seen).toEqual(['b:annotationsChanged', 'c:annotationsChanged']);
    expect(error).toHaveBeenCalledWith('ostrane: a ostrane event listener threw', expect.any(Error));
  });

  it('closes the upstream with the last listener and opens a fresh one, live at once, for the next', async () => {
    const a = subscribeOstraneEvents(() => undefined);
    const b = subscribeOstraneEvents(() => undefined);
    await settle();
    a();
    a(); // the second call does nothing
    expect(native.listenerCount(ENGINE)).toBe(1);
    b();
    expect(native.listenerCount(ENGINE)).toBe(0);
    const seen: OstraneEvent[] = [];
    subscribeOstraneEvents((e) => seen.push(e));
    // No waiting for the listen's answer: the next event already reaches the new listener.
    await native.emit(ENGINE, { kind: 'goToVerse', value: { verseId: 5 } });
    expect(seen).toEqual([{ kind: 'goToVerse', value: { verseId: 5 } }]);
    expect(native.listenerCount(ENGINE)).toBe(1);
    expect(native.calls.filter((c) => c.name === 'plugin:event|listen')).toHaveLength(2);
  });

  it('hears an event the native side sends while the listen request is still unanswered', async () => {
    let release: (() => void) | undefined;
    native.responders['plugin:event|listen'] = () => new Promise<null>((r) => (release = () => r(null)));
    await initApi();
    const seen: OstraneEvent[] = [];
    subscribeOstraneEvents((e) => seen.push(e));
    await native.emit(ENGINE, { kind: 'annotationsChanged', value: { verseIds: [43003016] } });
    expect(release).toBeDefined();
    expect(seen).toEqual([{ kind: 'annotationsChanged', value: { verseIds: [43003016] } }]);
    release?.();
  });

  it('drops an event of a form the page does not know, and delivers the next one', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const seen: OstraneEvent[] = [];
    subscribeOstraneEvents((e) => seen.push(e));
    await settle();
    for (const bad of [null, 'indexReady', { kind: 'goToVerse', value: { verseId: '5' } }, { kind: 'annotationsChanged' }, { kind: 'later' }]) {
      await native.emit(ENGINE, bad);
    }
    await native.emit(ENGINE, { kind: 'indexReady' });
    expect(seen).toEqual([{ kind: 'indexReady' }]);
    expect(error).toHaveBeenCalledTimes(5);
  });

  it('lets a listener unsubscribe another during dispatch', async () => {
    const seen: string[] = [];
    let stopB = () => undefined as void;
    subscribeOstraneEvents(() => {
      seen.push('a');
      stopB();
    });
    stopB = subscribeOstraneEvents(() => seen.push('b'));
    await settle();
    await native.emit(ENGINE, { kind: 'indexReady' });
    expect(seen).toEqual(['a']);
  });

  it('drops events once unsubscribed, even before listening has settled', async () => {
    const listener = vi.fn();
    let release: (() => void) | undefined;
    native.responders['plugin:event|listen'] = () => new Promise<null>((r) => (release = () => r(null)));
    const stop = subscribeOstraneEvents(listener);
    await settle();
    stop();
    release?.();
    await settle();
    await native.emit(ENGINE, { kind: 'indexReady' });
    expect(listener).not.toHaveBeenCalled();
    expect(native.listenerCount(ENGINE)).toBe(0);
  });

  it('logs a failed listen and delivers nothing', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    native.responders['plugin:event|listen'] = () => Promise.reject('Command plugin:event|listen not allowed by ACL');
    const listener = vi.fn();
    subscribeOstraneEvents(listener);
    await settle();
    await settle();
    expect(error).toHaveBeenCalledWith('ostrane: could not listen on ostrane://event', 'Command plugin:event|listen not allowed by ACL');
    await native.emit(ENGINE, { kind: 'indexReady' });
    expect(listener).not.toHaveBeenCalled();
  });

  it('moves registered listeners to a source given by setApi', async () => {
    await initApi();
    expect(currentEventSource()).not.toBeNull();
    const seen: OstraneEvent[] = [];
    subscribeOstraneEvents((e) => seen.push(e));
    await settle();
    let push: ((e: OstraneEvent) => void) | null = null;
    const closed = vi.fn();
    const source: EventSource = (handler) => {
      push = handler;
      return closed;
    };
    setApi(createShellClient(), source);
    expect(native.listenerCount(ENGINE)).toBe(0);
    push!({ kind: 'goToVerse', value: { verseId: 1 } });
    expect(seen).toEqual([{ kind: 'goToVerse', value: { verseId: 1 } }]);
  });
});

describe('the adapter registry', () => {
  it('refuses getApi inside the shell before initApi has finished, then answers one adapter', async () => {
    expect(() => getApi()).toThrow(/before initApi/);
    expect(peekApi()).toBeNull();
    const a = await initApi();
    expect(getApi()).toBe(a);
    expect(peekApi()).toBe(a);
    expect(await initApi()).toBe(a);
  });
});

describe('the api proxy', () => {
  it('reads members from the current adapter, bound, and answers presence tests', async () => {
    await initApi();
    native.responders.getBooks = () => ['Genesis'];
    const { getBooks } = api;
    await expect(getBooks()).resolves.toEqual(['Genesis']);
    expect('listAllNotes' in api).toBe(true);
    expect('getPref' in api).toBe(false);
    const exodus = [{ id: 2, name: 'Exodus' }] as BookSummary[];
    setApi({ ...createShellClient(), getBooks: () => Promise.resolve(exodus) });
    await expect(api.getBooks()).resolves.toBe(exodus);
  });

  it('answers the same bound method on every read until the adapter changes', async () => {
    await initApi();
    const first = api.getBooks;
    expect(api.getBooks).toBe(first);
    expect(api.listBookmarks).not.toBe(first);
    setApi(createShellClient());
    const second = api.getBooks;
    expect(second).not.toBe(first);
    expect(api.getBooks).toBe(second);
  });

  it('answers probes for symbols, thenables and element tags before initApi without throwing', async () => {
    const probe = api as unknown as Record<PropertyKey, unknown>;
    expect(probe[Symbol.toPrimitive]).toBeUndefined();
    expect(probe[Symbol.iterator]).toBeUndefined();
    expect(probe.then).toBeUndefined();
    expect(probe.$$typeof).toBeUndefined();
    expect('then' in api).toBe(false);
    // Awaiting the proxy hands it back rather than calling into a missing adapter.
    await expect(Promise.resolve(api)).resolves.toBe(api);
    expect(() => api.getBooks).toThrow(/before initApi/);
  });
});

describe('menu commands', () => {
  it('listen for this window only and deliver the bare id', async () => {
    const ids: string[] = [];
    const stop = subscribeMenuCommands((id) => ids.push(id));
    await settle();
    await settle();
    expect(native.listenerTargets(MENU)).toEqual(['passage-john-3-16']);
    await native.emit(MENU, 'bible.nextChapter', 'passage-john-3-16');
    await native.emit(MENU, 'edit.undo', 'main');
    expect(ids).toEqual(['bible.nextChapter']);
    stop();
    stop();
    expect(native.listenerCount(MENU)).toBe(0);
  });

  it('listen untargeted without a label and not at all when unsubscribed first', async () => {
    resetClientForTests();
    native = installNativeDouble(window, { label: '' });
    expect(currentWindowLabel()).toBeNull();
    subscribeMenuCommands(() => undefined);
    const early = subscribeMenuCommands(() => undefined);
    early();
    await settle();
    await settle();
    expect(native.listenerTargets(MENU)).toEqual([null]);
  });

  it('do nothing outside the shell', async () => {
    delete window.__OSTRANE__;
    const listener = vi.fn();
    const stop = subscribeMenuCommands(listener);
    await settle();
    stop();
    expect(native.calls).toEqual([]);
  });
});
