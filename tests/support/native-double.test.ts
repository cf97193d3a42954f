import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installNativeDouble, nativeDoubleScript, REQUIRED_KEYS, type NativeDouble } from './native-double.js';

// The suites run from the repository's root.
const repo = process.cwd();

let native: NativeDouble;
beforeEach(() => {
  native = installNativeDouble(window, { label: 'main' });
});
afterEach(() => {
  delete window.__OSTRANE__;
});

const page = () => window.__OSTRANE__!;
const rejection = (p: Promise<unknown>) => p.then(() => 'resolved', (e: unknown) => e);

describe('the double over the page bridge', () => {
  it('hands answers over as parsed JSON text, never by reference', async () => {
    const record = { id: 1, when: new Date(0), gone: undefined, list: [1, 2] };
    native.responders.getBooks = () => record;
    const answer = (await page().invoke('getBooks')) as Record<string, unknown>;
    expect(answer).toEqual({ id: 1, when: '1970-01-01T00:00:00.000Z', list: [1, 2] });
    (answer.list as number[]).push(3);
    expect(record.list).toEqual([1, 2]);
    native.responders.getCredits = () => undefined;
    await expect(page().invoke('getCredits')).resolves.toBeNull();
  });

  it('sends the arguments as JSON text and records them as the native side read them', async () => {
    native.responders.getChapter = (args: unknown) => args;
    await expect(page().invoke('getChapter', { book: 43, chapter: 3, skipped: undefined })).resolves.toEqual({ book: 43, chapter: 3 });
    native.responders.getBooks = [];
    await page().invoke('getBooks');
    expect(native.calls).toEqual([
      { name: 'getChapter', args: { book: 43, chapter: 3 } },
      { name: 'getBooks', args: {} },
    ]);
  });

  it.each<[string, () => unknown, string]>([
    ['a thrown Error', () => { throw new Error('the store is busy'); }, 'the store is busy'],
    ['a rejected Error', () => Promise.reject(new TypeError('bad')), 'bad'],
    ['a rejected sentence', () => Promise.reject('no such record: 9'), 'no such record: 9'],
    ['a rejected record', () => Promise.reject({ code: 'busy', message: 'later' }), 'later'],
    ['a rejected number', () => Promise.reject(7), '7'],
  ])('rejects with a plain string for %s', async (_, respond, sentence) => {
    native.responders.getTopic = respond;
    expect(await rejection(page().invoke('getTopic', { topicId: 9 }))).toBe(sentence);
  });

  it.each<[string, string, unknown, string]>([
    ['an unknown command', 'getVerse', {}, 'Command getVerse not found'],
    ['a missing key', 'getChapter', { book: 43 }, 'invalid args `chapter` for command `getChapter`: command getChapter missing required key chapter'],
    ['the first missing key', 'formatChapter', {}, 'invalid args `book` for command `formatChapter`: command formatChapter missing required key book'],
    ['no arguments at all', 'setHighlight', undefined, 'invalid args `args` for command `setHighlight`: command setHighlight missing required key args'],
    [
      'a bytes payload',
      'importAnnotations',
      new Uint8Array([1, 2]),
      'invalid args `path` for command `importAnnotations`: command importAnnotations expected a value for key path but the IPC call used a bytes payload',
    ],
  ])('refuses %s with the bridge sentence before any responder runs', async (_, name, args, sentence) => {
    const respond = vi.fn(() => 'answer');
    native.responders[name] = respond;
    expect(await rejection(page().invoke(name, args))).toBe(sentence);
    expect(respond).not.toHaveBeenCalled();
  });

  it('takes an optional key as optional and a null as given', async () => {
    native.responders.setSyncFolder = 'ok';
    native.responders.searchVerses = 'ok';
    await expect(page().invoke('setSyncFolder', {})).resolves.toBe('ok');
    await expect(page().invoke('searchVerses', { q: 'love', sort: 'canonical', offset: 0, limit: 5, wholeWords: false })).resolves.toBe('ok');
    native.responders.getOutline = 'ok';
    await expect(page().invoke('getOutline', { book: null })).resolves.toBe('ok');
  });

  it('answers and delivers in a later task, never at once', async () => {
    native.responders.getBooks = [];
    let answered = false;
    void page().invoke('getBooks').then(() => (answered = true));
    await Promise.resolve();
    await Promise.resolve();
    expect(answered).toBe(false);
    const seen: unknown[] = [];
    await page().event.listen('ostrane://event', (m) => seen.push(m.payload));
    const delivered = native.emit('ostrane://event', { kind: 'indexReady' });
    expect(seen).toEqual([]);
    await delivered;
    expect(seen).toEqual([{ kind: 'indexReady' }]);
    expect(answered).toBe(true);
  });

  it('keeps delivering past a handler that throws, as the bridge guards each', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const seen: string[] = [];
    await page().event.listen('ostrane://event', () => {
      throw new Error('boom');
    });
    await page().event.listen('ostrane://event', (m) => seen.push(String((m.payload as { kind: string }).kind)));
    await native.emit('ostrane://event', { kind: 'indexReady' });
    await native.emit('ostrane://event', { kind: 'goToVerse', value: { verseId: 1 } });
    expect(seen).toEqual(['indexReady', 'goToVerse']);
    expect(error).toHaveBeenCalledTimes(2);
  });

  it('delivers a targeted event to its window and to untargeted listeners only', async () => {
    const seen: string[] = [];
    await page().event.listen('menu://command', (m) => seen.push(`main:${String(m.payload)}`), { target: { kind: 'WebviewWindow', label: 'main' } });
    await page().event.listen('menu://command', (m) => seen.push(`any:${String(m.payload)}`));
    await native.emit('menu://command', 'edit.undo', 'passage-1');
    await native.emit('menu://command', 'edit.redo', 'main');
    expect(seen).toEqual(['any:edit.undo', 'main:edit.redo', 'any:edit.redo']);
    expect(native.listenerTargets('menu://command')).toEqual(['main', null]);
  });

  it('gives the window its label and a store over the store commands', async () => {
    installNativeDouble(window, { label: 'passage-7', store: { 'ui.density': 'compact' } });
    expect(page().window.label).toBe('passage-7');
    const store = await page().store.load('prefs.json');
    await expect(store.get('ui.density')).resolves.toBe('compact');
    await store.set('read.justify', false);
    await expect(store.entries()).resolves.toEqual([
      ['ui.density', 'compact'],
      ['read.justify', false],
    ]);
  });

  it('makes a page script that carries the bridge and its options', () => {
    const script = nativeDoubleScript({ label: 'main', forward: '__engine', responders: { getBooks: [] } });
    expect(script).toContain('"forward":"__engine"');
    expect(script).toContain("'plugin:event|listen'");
    expect(script).not.toContain('__OSTRANE_LABEL__)');
  });
});

describe('the required keys', () => {
  it('are the keys the command bridge reads, command for command', () => {
    const dir = join(repo, 'shell/src/commands');
    const read: Record<string, string[]> = {};
    for (const file of readdirSync(dir).filter((f) => f.endsWith('.cpp'))) {
      const text = readFileSync(join(dir, file), 'utf8');
      for (const m of text.matchAll(/Reply (\w+)\(Call& c\) \{([\s\S]*?)\n\}/g)) {
        read[m[1]!] = Array.from(m[2]!.matchAll(/OSTRANE_ARG\(\w+, c, "(\w+)"/g), (k) => k[1]!);
      }
    }
    expect(Object.keys(read)).toHaveLength(50);
    expect(REQUIRED_KEYS).toEqual(read);
  });
});

describe('the page bridge over a channel that has gone', () => {
  type Bridge = { invoke(name: string, args?: unknown): Promise<unknown> };
  const bridgeOver = async (post: () => unknown): Promise<Bridge> => {
    const { installPageBridge } = (await import('ostrane:page-bridge' as string)) as { installPageBridge(w: object, label: string): void };
    const target = { webkit: { messageHandlers: { ostrane: { postMessage: post } } } } as { __OSTRANE__?: Bridge };
    installPageBridge(target, 'passage-1');
    return target.__OSTRANE__!;
  };
  const gone = () => new DOMException('The object does not support the operation or argument.', 'InvalidAccessError');
  const outcome = async (p: Promise<unknown>) => {
    const seen = p.then((v) => ['resolved', v], (e: unknown) => ['rejected', String(e)]);
    // The channel's answer has been taken once a later task runs.
    await new Promise((r) => setTimeout(r, 0));
    return Promise.race([seen, Promise.resolve(['unsettled'])]);
  };

  it.each<[string, () => unknown, unknown[]]>([
    ['no answer at all, as a closing window gives', () => Promise.resolve(undefined), ['unsettled']],
    ['a post the closed channel refuses', () => Promise.reject(gone()), ['unsettled']],
    ['a post the closed channel refuses at once', () => { throw gone(); }, ['unsettled']],
    ['an answer', () => Promise.resolve(JSON.stringify({ ok: true, value: 7 })), ['resolved', 7]],
    ['a refusal', () => Promise.resolve(JSON.stringify({ ok: false, error: 'Command x not found' })), ['rejected', 'Command x not found']],
    ['any other failure of the post', () => Promise.reject(new TypeError('cannot be cloned')), ['rejected', 'TypeError: cannot be cloned']],
  ])('%s', async (_, post, expected) => {
    const bridge = await bridgeOver(post);
    expect(await outcome(bridge.invoke('getBooks'))).toEqual(expected);
  });
});
