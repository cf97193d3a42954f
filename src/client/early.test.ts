import { afterEach, describe, expect, it } from 'vitest';
import { installNativeDouble, type NativeDouble } from '../../tests/support/native-double.js';
import { callByName } from './api';
import { initApi, resetClientForTests } from './client';
import { openingChapter } from './early';
import { resetShellForTests, takeStartPrefs } from './shell';

const settle = async () => {
  for (let i = 0; i < 6; i++) await new Promise((r) => setTimeout(r, 0));
};

const POSITION = { verseId: 45_008_028, offset: 0 };
const ROMANS_8 = { book: 45, chapter: 8 };

function start(search: string, responders: Record<string, unknown> = {}): NativeDouble {
  resetClientForTests();
  resetShellForTests();
  window.history.replaceState(null, '', `/index.html${search}`);
  const native = installNativeDouble(window, {
    store: { 'theme.mode': 'dark' },
    responders: {
      getBooks: [{ id: 45, name: 'Romans' }],
      getPosition: POSITION,
      getChapter: (args: { book: number; chapter: number }) => ({ status: 'ok', value: { asked: args } }),
      setPosition: null,
      ...responders,
    },
  });
  void initApi();
  return native;
}

const asked = (native: NativeDouble, name: string) => native.calls.filter((c) => c.name === name).map((c) => c.args);

afterEach(() => {
  resetClientForTests();
  resetShellForTests();
  delete window.__OSTRANE__;
  window.history.replaceState(null, '', '/');
});

describe('the requests asked at the client start', () => {
  it('asks for the preferences, books and position at once, then the chapter the position opens on', async () => {
    const native = start('');
    // Before any part of the page has asked for anything.
    expect(native.calls.map((c) => c.name)).toEqual(['plugin:store|load', 'getBooks', 'getPosition']);
    await settle();
    expect(asked(native, 'getChapter')).toEqual([ROMANS_8]);
    expect(asked(native, 'plugin:store|entries')).toHaveLength(1);
  });

  it.each([['?view=topics'], ['?ref=43003016']])('asks for nothing early in the window at %s', async (search) => {
    const native = start(search);
    await settle();
    expect(native.calls.filter((c) => !c.name.startsWith('plugin:event'))).toEqual([]);
  });

  it('hands each answer to the first ask with the same arguments only; other asks go to the engine', async () => {
    const native = start('');
    await settle();
    await expect(callByName('getPosition', { scope: 'reader' })).resolves.toEqual(POSITION);
    await expect(callByName('getChapter', ROMANS_8)).resolves.toEqual({ status: 'ok', value: { asked: ROMANS_8 } });
    await expect(callByName('getBooks')).resolves.toEqual([{ id: 45, name: 'Romans' }]);
    expect([asked(native, 'getPosition'), asked(native, 'getChapter'), asked(native, 'getBooks')].map((a) => a.length)).toEqual([1, 1, 1]);
    // A second ask, or one with other arguments, is the engine's.
    await callByName('getPosition', { scope: 'reader' });
    await callByName('getChapter', ROMANS_8);
    await callByName('getChapter', { book: 45, chapter: 9 });
    await callByName('getBooks');
    expect([asked(native, 'getPosition'), asked(native, 'getChapter'), asked(native, 'getBooks')].map((a) => a.length)).toEqual([2, 3, 2]);
  });

  it('leaves one mark per chapter at its latest answer, held or not', async () => {
    performance.clearMarks();
    start('');
    await settle();
    const marks = () => performance.getEntriesByName('ostrane:chapter-answer:45:8');
    await callByName('getChapter', ROMANS_8);
    expect(marks()).toHaveLength(1);
    const first = marks()[0]!.startTime;
    await callByName('getChapter', ROMANS_8);
    expect(marks()).toHaveLength(1);
    expect(marks()[0]!.startTime).toBeGreaterThanOrEqual(first);
    expect(performance.getEntriesByName('ostrane:chapter-answer:45:9')).toHaveLength(0);
  });

  it('lets a held position go once a position is written', async () => {
    const native = start('');
    await settle();
    await callByName('setPosition', { args: { scope: 'reader', verseId: 1_001_001 } });
    native.responders.getPosition = { verseId: 1_001_001, offset: 0 };
    await expect(callByName('getPosition', { scope: 'reader' })).resolves.toEqual({ verseId: 1_001_001, offset: 0 });
  });

  it('hands on a refusal as the ask would have had it, and opens the first chapter without a position', async () => {
    const native = start('', { getPosition: () => Promise.reject(new Error('the store is locked')) });
    await settle();
    await expect(callByName('getPosition', { scope: 'reader' })).rejects.toThrow('the store is locked');
    expect(asked(native, 'getPosition')).toHaveLength(1);
    expect(asked(native, 'getChapter')).toEqual([{ book: 1, chapter: 1 }]);
  });

  it('hands the preferences read to one taker, settled once the store answered', async () => {
    start('');
    await settle();
    const first = takeStartPrefs();
    expect(first?.settled).toEqual({ ok: true, value: { 'theme.mode': 'dark' } });
    expect(takeStartPrefs()).toBeNull();
  });

  it('gives nothing held to a page talking to another native side', async () => {
    start('');
    await settle();
    const other = installNativeDouble(window, { responders: { getBooks: [] } });
    await expect(callByName('getBooks')).resolves.toEqual([]);
    expect(asked(other, 'getBooks')).toHaveLength(1);
    expect(takeStartPrefs()).toBeNull();
  });
});

describe('openingChapter', () => {
  it.each([
    [{ verseId: 45_008_028 }, { book: 45, chapter: 8 }],
    [{ verseId: 19_119_176 }, { book: 19, chapter: 119 }],
    [null, { book: 1, chapter: 1 }],
    [{ verseId: -3 }, { book: 1, chapter: 1 }],
    [{ verseId: 'x' }, { book: 1, chapter: 1 }],
  ])('%j opens on %j', (position, chapter) => {
    expect(openingChapter(position as never)).toEqual(chapter);
  });
});
