import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installNativeDouble, type NativeDouble } from '../../tests/support/native-double.js';
import { call, callByName, callShell, createShellClient, isInsideShell, type OstraneApi } from './api';
import { ApiError } from './errors';

let native: NativeDouble;
beforeEach(() => {
  native = installNativeDouble(window);
});
afterEach(() => {
  delete window.__OSTRANE__;
});

const range = { startVerseId: 43003016, endVerseId: 43003017 };

// Every adapter method, the positional arguments a caller passes, and the object the bridge
// receives (an empty one for a command without arguments, as the bridge sends "{}").
const PACKING: [keyof OstraneApi, unknown[], Record<string, unknown>][] = [
  ['getContentMeta', [], {}],
  ['getCredits', [], {}],
  ['getBooks', [], {}],
  ['getFootnotes', [43, 3], { book: 43, chapter: 3 }],
  ['quickSearch', ['love'], { q: 'love' }],
  ['searchVerses', ['love', 'relevance', 0, 50, null, true], { q: 'love', sort: 'relevance', offset: 0, limit: 50, book: null, wholeWords: true }],
  ['getTopic', [12], { topicId: 12 }],
  ['getTopicsForVerse', [43003016], { verseId: 43003016 }],
  ['getPassage', [range], { range }],
  ['formatReference', [range, 'short'], { range, style: 'short' }],
  ['formatChapter', [43, 3, 'full'], { book: 43, chapter: 3, style: 'full' }],
  ['listNotes', [range], { range }],
  ['upsertNote', [{ body: 'x' }], { args: { body: 'x' } }],
  ['deleteNote', ['n1'], { id: 'n1' }],
  ['searchTopics', ['faith', 60], { q: 'faith', limit: 60 }],
  ['requestGoToVerse', [43003016], { verseId: 43003016 }],
  ['listTopicLetters', [], {}],
  ['listTopicRoots', ['#'], { letter: '#' }],
  ['listTopicSections', [5], { topicId: 5 }],
  ['listBookmarks', [], {}],
  ['setBookmark', [{ verseId: 1 }], { args: { verseId: 1 } }],
  ['listBookmarkGroups', [], {}],
  ['setBookmarkGroup', [{ name: 'g' }], { args: { name: 'g' } }],
  ['setBookmarkGroupMember', [{ groupId: 'g' }], { args: { groupId: 'g' } }],
  ['moveBookmarkInGroup', [{ groupId: 'g', to: 0 }], { args: { groupId: 'g', to: 0 } }],
  ['listHighlights', [range], { range }],
  ['listAllHighlights', [], {}],
  ['listAllNotes', [], {}],
  ['setHighlight', [{ color: 'amber' }], { args: { color: 'amber' } }],
  ['clearHighlight', [range], { range }],
  ['exportAnnotations', ['/tmp/a.json'], { path: '/tmp/a.json' }],
  ['importAnnotations', ['/tmp/a.json'], { path: '/tmp/a.json' }],
  ['setSyncFolder', [null], { path: null }],
  ['getSyncStatus', [], {}],
  ['recordVisit', [43003016], { verseId: 43003016 }],
  ['listRecentPassages', [], {}],
  ['exportMarkdown', ['/tmp/n.md', true], { path: '/tmp/n.md', currentBook: true }],
  ['takeContinueOffer', [], {}],
];

describe('the adapter', () => {
  it('has exactly the 38 methods of the table', () => {
    const client = createShellClient();
    expect(Object.keys(client).sort()).toEqual(PACKING.map(([m]) => m).sort());
    expect(PACKING).toHaveLength(38);
  });

  it.each(PACKING)('%s packs its arguments', async (method, positional, packed) => {
    native.responders[method] = () => 'answer';
    const client = createShellClient() as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>;
    await expect(client[method]!(...positional)).resolves.toBe('answer');
    expect(native.calls).toEqual([{ name: method, args: packed }]);
  });
});

describe('call', () => {
  // The type check (part of npm test) fails if the map stops refusing these.
  it('is checked against the command map: names, keys and answers', async () => {
    const unchecked = () => {
      // @ts-expect-error a command the map does not have
      void call('getBook');
      // @ts-expect-error a required key missing
      void call('getChapter', { book: 43 });
      // @ts-expect-error a key of the wrong type
      void call('getChapter', { book: '43', chapter: 3 });
      // @ts-expect-error arguments for a command that takes none
      void call('getBooks', { book: 1 });
      // @ts-expect-error a shell command is not an engine command
      void call('openWindow', { request: null });
      // @ts-expect-error an engine command is not a shell command
      void callShell('getBooks');
    };
    void unchecked;
    native.responders.getChapter = () => ({ status: 'unreadable', value: { reason: 'gone' } });
    const chapter = await call('getChapter', { book: 43, chapter: 3 });
    // The answer's type follows the name: a ChapterResult, whose status narrows its value.
    expect(chapter.status === 'unreadable' ? chapter.value.reason : null).toBe('gone');
  });

  it('resolves with the JSON result', async () => {
    native.responders.getBooks = () => [{ number: 1 }];
    await expect(call('getBooks')).resolves.toEqual([{ number: 1 }]);
  });

  it('turns the bridge plain-string rejection into an internal ApiError', async () => {
    native.responders.getTopic = () => Promise.reject('no such record: 9');
    const e = await call('getTopic', { topicId: 9 }).catch((x: unknown) => x);
    expect(e).toBeInstanceOf(ApiError);
    expect(e).toMatchObject({ code: 'internal', message: 'no such record: 9', detail: null });
  });

  it('gives the bridge sentence for an unknown command and for a missing key', async () => {
    await expect(callByName('nope')).rejects.toMatchObject({ code: 'internal', message: 'Command nope not found' });
    await expect(callByName('getChapter', { book: 43 })).rejects.toMatchObject({
      code: 'internal',
      message: 'invalid args `chapter` for command `getChapter`: command getChapter missing required key chapter',
    });
    expect(native.calls).toEqual([
      { name: 'nope', args: {} },
      { name: 'getChapter', args: { book: 43 } },
    ]);
  });

  it('turns a synchronous throw of the page API into a rejection', async () => {
    window.__OSTRANE__ = {
      ...window.__OSTRANE__!,
      invoke: () => {
        throw 'broken bridge';
      },
    };
    await expect(callShell('openWindow', { request: { kind: 'topics' } })).rejects.toMatchObject({
      code: 'internal',
      message: 'broken bridge',
    });
  });

  it('rejects outside the shell without throwing', async () => {
    delete window.__OSTRANE__;
    expect(isInsideShell()).toBe(false);
    await expect(call('getBooks')).rejects.toMatchObject({ code: 'unavailable' });
  });
});
