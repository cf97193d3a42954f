import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MergeReport, OstraneApi } from '../client';
import { createReferenceProvider } from './reference-row';
import type { CommandContext } from './registry';
import { AppStore } from '../shared/app-store';
import { UndoClock } from '../shared/undo-clock';
import { testContext, WIRING_CAPS as caps, wiringInputs as inputs } from './context.fixture';
import { performMenuUndo, undoRoute, watchNativeTextUndo } from './undo';
import { shellBodies, type ShellServices } from './shell-bodies';
import { deferred } from '../shared/deferred.fixture';
import { buildContext, goToViewWith, laterShellBodies, menuEnablement, runMenuCommand, type ShellBodies, type WiringInputs } from './wiring';

let clock: UndoClock;
beforeEach(() => {
  clock = new UndoClock();
});
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

function place(html: string): HTMLElement {
  const parsed = new DOMParser().parseFromString(`<div>${html}</div>`, 'text/html').body.firstElementChild!;
  const host = document.importNode(parsed, true);
  document.body.replaceChildren(host);
  const t = host.querySelector<HTMLElement>('[data-t]')!;
  t.focus();
  return t;
}

describe('Edit ▸ Undo', () => {
  it.each<[string, string]>([
    ['<textarea data-t></textarea>', 'text'],
    ['<input data-t>', 'text'],
    ['<input data-t readonly>', 'app'],
    ['<input data-t disabled>', 'app'],
    ['<select data-t><option>a</option></select>', 'app'],
    ['<input data-t type="checkbox">', 'app'],
    ['<button data-t>b</button>', 'app'],
    ['<div contenteditable="true"><p data-t>x</p></div>', 'text'],
  ])('routes %s to %s', (html, route) => {
    expect(undoRoute(place(html))).toBe(route);
  });

  it('answers a press once within 300 ms of a toast’s undo, then again later', () => {
    vi.useFakeTimers();
    const undoLatest = vi.fn(() => true);
    place('<button data-t>b</button>');
    clock.noteAppUndo();
    expect(performMenuUndo(clock, undoLatest)).toBeNull();
    vi.advanceTimersByTime(299);
    expect(performMenuUndo(clock, undoLatest)).toBeNull();
    vi.advanceTimersByTime(1);
    expect(performMenuUndo(clock, undoLatest)).toBe('app');
    expect(undoLatest).toHaveBeenCalledOnce();
    expect(performMenuUndo(clock, () => false)).toBeNull();
  });

  it('answers a menu press once after the store took a toast’s Undo by key, on that store’s clock only', () => {
    vi.useFakeTimers();
    const store = new AppStore();
    const undo = vi.fn();
    store.toast('success', 'Highlight removed.', { label: 'Undo', onClick: undo });
    place('<button data-t>b</button>');
    expect(store.undoLatest()).toBe(true);
    expect(undo).toHaveBeenCalledOnce();
    const again = vi.fn(() => true);
    expect(performMenuUndo(store.undoClock, again)).toBeNull();
    // Another window's clock heard nothing.
    expect(performMenuUndo(new AppStore().undoClock, again)).toBe('app');
    expect(again).toHaveBeenCalledOnce();
  });

  it('does not take its own text undo for one the web view performed', () => {
    vi.useFakeTimers();
    const stop = watchNativeTextUndo(clock, document);
    const field = place('<textarea data-t></textarea>');
    // The web view reports the undo it was asked for like one of its own.
    const exec = vi.fn(() => field.dispatchEvent(new InputEvent('input', { inputType: 'historyUndo', bubbles: true })));
    document.execCommand = exec;
    expect(performMenuUndo(clock, () => true)).toBe('text');
    expect(performMenuUndo(clock, () => true)).toBe('text');
    expect(exec).toHaveBeenCalledTimes(2);
    stop();
  });

  it('leaves typing to a text undo the web view already performed, and performs one otherwise', () => {
    vi.useFakeTimers();
    const stop = watchNativeTextUndo(clock, document);
    const field = place('<textarea data-t></textarea>');
    const exec = vi.fn(() => true);
    document.execCommand = exec;
    field.dispatchEvent(new InputEvent('input', { inputType: 'historyUndo', bubbles: true }));
    expect(performMenuUndo(clock, () => true)).toBeNull();
    expect(exec).not.toHaveBeenCalled();
    vi.advanceTimersByTime(300);
    expect(performMenuUndo(clock, () => true)).toBe('text');
    expect(exec).toHaveBeenCalledWith('undo');
    stop();
  });
});

describe('goToView', () => {
  it.each<[string, boolean, number, string | null | 'throws', string | null]>([
    ['one column shows the view', true, 1, 'topics', 'topics'],
    ['no windows shows the view', false, 3, 'topics', 'topics'],
    ['room for a window opens it', true, 3, 'topics', null],
    ['a window that did not open falls back', true, 2, null, 'topics'],
    ['a failed request falls back', true, 2, 'throws', 'topics'],
  ])('%s', async (_, windows, columns, answer, view) => {
    const setView = vi.fn();
    const setOverlay = vi.fn();
    const openWindow = vi.fn(() => (answer === 'throws' ? Promise.reject(new Error('x')) : Promise.resolve(answer)));
    await goToViewWith('topics', { setView, setOverlay, windows, columns, openWindow });
    expect(setOverlay).toHaveBeenCalledWith({ kind: 'none' });
    expect(setView.mock.calls).toEqual(view === null ? [] : [[view]]);
  });

  it.each<[string, 'topics' | 'search', string | null, string[][]]>([
    ['leaves the Topics view for the reader once the window opened', 'topics', 'topics', [['reader']]],
    ['keeps another view when the window opened', 'search', 'topics', []],
    ['stays in the Topics view when no window opened', 'topics', null, [['topics']]],
  ])('from a view in a wide window: %s', async (_, currentView, answer, views) => {
    const setView = vi.fn();
    await goToViewWith('topics', { setView, setOverlay: vi.fn(), windows: true, columns: 2, openWindow: () => Promise.resolve(answer), currentView });
    expect(setView.mock.calls).toEqual(views);
  });

  it('opens the Library’s notes tab for notes', async () => {
    const setView = vi.fn();
    const setOverlay = vi.fn();
    await goToViewWith('notes', { setView, setOverlay, windows: true, columns: 3, openWindow: vi.fn() });
    expect(setOverlay.mock.calls).toEqual([[{ kind: 'notes' }]]);
    expect(setView).not.toHaveBeenCalled();
  });
});

describe('the shell commands', () => {
  const report = (over: Partial<MergeReport> = {}): MergeReport => ({
    filesRead: 1,
    filesRejected: [],
    highlightsAdded: 2,
    highlightsUpdated: 1,
    notesAdded: 0,
    notesUpdated: 4,
    bookmarksAdded: 0,
    bookmarksUpdated: 0,
    recordsDropped: [],
    noteConflictsRecorded: 0,
    clockWarnings: [],
    ...over,
  });
  const services = (path: string | null): ShellServices => ({
    pickSavePath: vi.fn(() => Promise.resolve(path)),
    pickOpenPath: vi.fn(() => Promise.resolve(path === null ? null : [path])),
    printPage: vi.fn(() => Promise.resolve()),
  });

  it.each<[string, (b: ReturnType<typeof shellBodies>) => Promise<void>, Partial<OstraneApi>, string | null, [string, string][]]>([
    ['a cancelled export says nothing', (b) => b.exportAnnotations(), {}, null, []],
    [
      'an export says what it wrote',
      (b) => b.exportAnnotations(),
      { exportAnnotations: () => Promise.resolve({ path: '/x', highlights: 3, notes: 2, bookmarks: 1 } as never) },
      '/x',
      [['success', 'Exported 3 highlights, 2 notes and 1 bookmarks.']],
    ],
    ['a failed export', (b) => b.exportAnnotations(), { exportAnnotations: () => Promise.reject(new Error('disk full')) }, '/x', [['error', 'The export failed — disk full']]],
    ['a failed export without a reason', (b) => b.exportAnnotations(), { exportAnnotations: () => Promise.reject(new Error('')) }, '/x', [['error', 'The export failed — the core gave no reason']]],
    ['an import merges', (b) => b.importAnnotations(), { importAnnotations: () => Promise.resolve(report()) }, '/x', [['success', 'Merged 3 highlights and 4 notes.']]],
    [
      'a rejected import is a warning with its reason, shown as text',
      (b) => b.importAnnotations(),
      { importAnnotations: () => Promise.resolve(report({ filesRejected: [{ deviceId: null, fileName: 'f', reason: '<b>bad</b> file' }] })) },
      '/x',
      [['warning', 'Not imported — <b>bad</b> file']],
    ],
    ['a failed import', (b) => b.importAnnotations(), { importAnnotations: () => Promise.reject('refused') }, '/x', [['error', 'The import failed — refused']]],
    ['a cancelled import says nothing', (b) => b.importAnnotations(), {}, null, []],
    [
      'a Markdown export of one book',
      (b) => b.exportMarkdown('book'),
      { exportMarkdown: (_p: string, book: boolean) => (book ? Promise.resolve({ path: '/x', highlights: 1, notes: 0, bookmarks: 0 } as never) : Promise.reject(new Error('wrong scope'))) },
      '/x',
      [['success', 'Wrote 1 highlights, 0 notes and 0 bookmarks as Markdown.']],
    ],
    ['print without a chapter on screen', (b) => b.print(), {}, '/x', [['warning', 'There is no chapter on screen to print.']]],
  ])('%s', async (_, run, api, path, said) => {
    const toast = vi.fn();
    const copy = said[0]?.[1].startsWith('There is no chapter') ? null : document.createElement('div');
    await run(shellBodies(api as OstraneApi, toast, () => copy, services(path)));
    expect(toast.mock.calls).toEqual(said);
  });

  it('says a failed print with its reason', async () => {
    const toast = vi.fn();
    const s = services('/x');
    s.printPage = () => Promise.reject(new Error('no printer'));
    await shellBodies({} as OstraneApi, toast, () => document.createElement('div'), s).print();
    expect(toast.mock.calls).toEqual([['error', 'Printing failed — no printer']]);
  });

  it('runs every command given before the bodies’ code arrived, once each and in order, when it does', async () => {
    const code = deferred<{ shellBodies: () => ShellBodies }>();
    const ran: string[] = [];
    const bodies: ShellBodies = {
      exportAnnotations: async () => void ran.push('export'),
      importAnnotations: async () => void ran.push('import'),
      exportMarkdown: async (scope) => void ran.push(`markdown ${scope}`),
      print: async () => void ran.push('print'),
    };
    const made = vi.fn(() => bodies);
    const later = laterShellBodies({} as OstraneApi, vi.fn(), undefined, () => code.promise);
    const done = Promise.all([later.print(), later.exportMarkdown('book'), later.importAnnotations(), later.exportAnnotations()]);
    await Promise.resolve();
    expect(ran).toEqual([]);
    code.resolve({ shellBodies: made });
    await done;
    expect(ran).toEqual(['print', 'markdown book', 'import', 'export']);
    expect(made).toHaveBeenCalledTimes(1);
  });

  it('reaches the real bodies through the live context', async () => {
    const toast = vi.fn();
    const ctx = buildContext(inputs({ toast, preparePrint: () => Promise.resolve(null) }), caps);
    await ctx.shell.print();
    expect(toast.mock.calls).toEqual([['warning', 'There is no chapter on screen to print.']]);
  });
});

describe('the live context', () => {

  it.each<[string, Partial<WiringInputs>, boolean]>([
    ['the reader as the view', {}, true],
    ['another view', { currentView: 'topics' }, false],
    ['a dialog over the reader', { modalOpen: true }, false],
  ])('lets the reader’s commands act with %s: %s', (_, over, active) => {
    const reader = { hasCursor: () => true, currentReference: () => 'John 3:16' } as unknown as WiringInputs['reader'];
    const ctx = buildContext(inputs({ reader, ...over }), caps);
    expect(ctx.reader.active).toBe(active);
    // The place is named even while the reader rests, for New Window with Passage.
    expect(ctx.reader.reference).toBe('John 3:16');
  });

  it('reads the cursor when asked, so a move needs no new context', () => {
    let cursor = false;
    const reader = { hasCursor: () => cursor, currentReference: () => null } as unknown as WiringInputs['reader'];
    const ctx = buildContext(inputs({ reader }), caps);
    expect(ctx.reader.hasCursor).toBe(false);
    cursor = true;
    expect(ctx.reader.hasCursor).toBe(true);
  });
});

describe('the reference row', () => {
  it('offers nothing at first, the row once resolved, and never a late answer for an older query', async () => {
    const answers = new Map<string, (v: number | null) => void>();
    const onSettled = vi.fn();
    const goTo = vi.fn();
    const { provider, dispose } = createReferenceProvider({
      resolveReference: (text) => new Promise((r) => answers.set(text, r)),
      goTo,
      onSettled,
    });
    expect(provider('jn 3')).toEqual([]);
    expect(provider('jn 3:16')).toEqual([]);
    answers.get('jn 3')!(43003001);
    await Promise.resolve();
    expect(onSettled).not.toHaveBeenCalled();
    expect(provider('jn 3:16')).toEqual([]);
    answers.get('jn 3:16')!(43003016);
    await Promise.resolve();
    expect(onSettled).toHaveBeenCalledOnce();
    const rows = provider('  jn 3:16 ');
    expect(rows.map((r) => [r.id, r.label, r.group])).toEqual([['bible.goToReference', 'Go to “jn 3:16”', 'Bible']]);
    rows[0]!.run({} as CommandContext);
    expect(goTo).toHaveBeenCalledWith('jn 3:16');
    provider('grace');
    answers.get('grace')!(null);
    await Promise.resolve();
    expect(provider('grace')).toEqual([]);
    dispose();
    expect(provider('jn 3:16')).toEqual([]);
  });
});
