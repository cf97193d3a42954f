import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { launchChromium } from './chromium';
import { callsOf, errorsOf, fakeCalls, serveHarness, settled, withDouble } from './frame-support';
import { expectAccessible } from './axe';
import { disallowedStyles } from './style-allowlist';
import { LAYOUT_GUARD } from './reader-support';

const baseUrl = inject('baseUrl');
let browser: { context: BrowserContext; close: () => Promise<void> };
let harness: { url: string; close: () => Promise<void> };

beforeAll(async () => {
  [browser, harness] = await Promise.all([launchChromium(), serveHarness()]);
});
afterAll(async () => {
  await browser?.close();
  await harness?.close();
});

async function open(path: string, setup?: (page: Page) => Promise<void>, base = baseUrl) {
  const page = await browser.context.newPage();
  const problems = await errorsOf(page);
  if (setup !== undefined) await setup(page);
  await page.goto(`${base}/${path}`);
  return { page, problems };
}

const frameReady = (page: Page) => page.waitForSelector('.qw-chrome');

describe('start-up', () => {
  it('is blank, then the splash, then the failure form when the client never answers; Try again works', async () => {
    // The page clock belongs to the whole browser context, so this test has its own.
    const own = await launchChromium();
    const page = await own.context.newPage();
    let release: () => void = () => undefined;
    const held = new Promise<void>((r) => {
      release = r;
    });
    await page.route(/event-source-[\w-]+\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await withDouble(page);
    await page.clock.install({ time: 0 });
    // The installed clock runs until paused, and a loaded machine can take it past any near
    // time before the pause arrives; nothing is scheduled on the blank page yet, so a far one.
    await page.clock.pauseAt(60_000);
    await page.goto(`${baseUrl}/index.html`);
    await page.waitForLoadState('domcontentloaded');
    await page.clock.runFor(390);
    expect(await page.$eval('#root', (r) => r.childElementCount)).toBe(0);
    await page.clock.runFor(20);
    expect(await page.textContent('.qw-chrome-splash [role="status"]')).toBe('Opening the Berean Standard Bible…');
    expect(await page.$('.qw-chrome-splash [aria-hidden="true"].zvo-progress-indeterminate')).not.toBeNull();
    await page.clock.runFor(9600);
    expect(await page.textContent('[role="alert"]')).toBe(
      'The reader could not be opened — the reader did not open in time. Try again, or close the app and open it again.',
    );
    release();
    await page.clock.resume();
    // After the clock runs again: the check waits on frames and transitions.
    await expectAccessible(page, 'the start-up failure form');
    await page.getByRole('button', { name: 'Try again' }).click();
    await frameReady(page);
    await own.close();
  });
});

describe('theme and layout', () => {
  it('stamps the theme and the size on the document element, never in markup', async () => {
    const { page } = await open('index.html', (p) =>
      withDouble(p, { store: { 'theme.mode': 'dark', 'ui.density': 'comfortable', 'read.scriptureSize': 23, 'read.presentation': 'read' } }),
    );
    await frameReady(page);
    const root = await page.evaluate(() => {
      const d = document.documentElement;
      return [d.dataset.mode, d.dataset.density, d.dataset.brand, d.dataset.accent, d.dataset.presentation, d.style.getPropertyValue('--qw-scripture-size')];
    });
    expect(root).toEqual(['dark', 'comfortable', 'ostrane', 'brivel', 'read', '23px']);
    await expectAccessible(page, 'the frame over an empty engine');
    expect(await disallowedStyles(page)).toEqual([]);
    await page.close();
  });

  it('resolves "system" through the colour-scheme query', async () => {
    const page = await browser.context.newPage();
    await page.emulateMedia({ colorScheme: 'dark' });
    await withDouble(page, { store: { 'theme.mode': 'system' } });
    await page.goto(`${baseUrl}/index.html`);
    await frameReady(page);
    expect(await page.evaluate(() => document.documentElement.dataset.mode)).toBe('dark');
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => document.documentElement.dataset.mode === 'light');
    await page.close();
  });

  it.each<[string, number, number, boolean, string]>([
    ['a narrow window', 700, 700, false, '1'],
    ['a middle window', 800, 700, false, '2'],
    ['a wide window', 1000, 700, false, '3'],
    ['a wide window on a coarse pointer', 1000, 700, true, '3'],
    ['a phone on its side', 1000, 500, true, '1'],
  ])('gives %s its columns', async (_, width, height, coarse, columns) => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width, height });
    if (coarse) {
      // Chromium cannot emulate the pointer, so the page's queries are read as a touch screen's.
      await page.addInitScript(() => {
        const real = window.matchMedia.bind(window);
        window.matchMedia = (q: string) => real(q.replaceAll('(pointer: coarse)', '(min-width: 0px)').replaceAll('(hover: hover)', '(max-width: 0px)'));
      });
    }
    await withDouble(page);
    await page.goto(`${harness.url}/index.html`);
    const reader = await page.waitForSelector('.fake-reader');
    expect([await reader.getAttribute('data-columns'), await reader.getAttribute('data-coarse')]).toEqual([columns, String(coarse)]);
    // An empty store on a touch screen reads comfortably.
    expect(await page.evaluate(() => document.documentElement.dataset.density)).toBe(coarse ? 'comfortable' : 'compact');
    await page.close();
  });
});

describe('the bars in a compact layout', () => {
  it('publish their room on the frame root while they lie over the reader, and take it away otherwise', async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 500, height: 800 });
    await page.addInitScript(LAYOUT_GUARD);
    await withDouble(page);
    await page.goto(`${harness.url}/index.html`);
    await frameReady(page);
    const room = () =>
      page.$eval('.qw-chrome', (el) => {
        const s = (el as HTMLElement).style;
        return [el.getAttribute('data-bars-flow'), s.getPropertyValue('--qw-chrome-room-top'), s.getPropertyValue('--qw-chrome-room-bottom'), s.getPropertyValue('--qw-chrome-foot')];
      });
    await page.waitForFunction(() => (document.querySelector('.qw-chrome') as HTMLElement).style.getPropertyValue('--qw-chrome-room-top') !== '');
    expect(await room()).toEqual(['out', '48px', '56px', '56px']);
    expect(await disallowedStyles(page)).toEqual([]);
    await expectAccessible(page, 'the compact layout’s bars');
    // A way-back bar docks on the thumb bar: the room below the text holds both, the foot only the thumb bar.
    await page.focus('.fake-text');
    await page.keyboard.press('Control+Shift+D');
    await page.click('.fake-row');
    const pill = await page.waitForSelector('.qw-chrome-returnpill');
    const pillHeight = Math.round((await pill.boundingBox())!.height);
    await expectAccessible(page, 'the way-back bar over the thumb bar');
    expect(pillHeight).toBeGreaterThan(0);
    await page.waitForFunction((h) => (document.querySelector('.qw-chrome') as HTMLElement).style.getPropertyValue('--qw-chrome-room-bottom') === `${56 + h}px`, pillHeight);
    expect(await room()).toEqual(['out', '48px', `${56 + pillHeight}px`, '56px']);
    const [pillBottom, thumbTop] = await page.evaluate(() => [
      Math.round(document.querySelector('.qw-chrome-returnpill')!.getBoundingClientRect().bottom),
      Math.round(document.querySelector('.qw-chrome-bar-bottom')!.getBoundingClientRect().top),
    ]);
    expect(pillBottom).toBe(thumbTop);
    await page.click('.qw-chrome-returnpill-hide');
    await page.waitForSelector('.qw-chrome-returnpill', { state: 'detached' });
    await page.waitForFunction(() => (document.querySelector('.qw-chrome') as HTMLElement).style.getPropertyValue('--qw-chrome-room-bottom') === '56px');
    // The bars measure all three boxes before writing any room: a room written before a box is
    // read lays the page out once more in that task.
    const forced = await page.evaluate(() => (window as unknown as { __layoutGuard: { forced: string[] } }).__layoutGuard.forced);
    expect(forced.filter((f) => f.startsWith('setProperty '))).toEqual([]);
    await page.setViewportSize({ width: 1000, height: 800 });
    await page.waitForSelector('.qw-chrome[data-bars-flow="in"]');
    expect(await room()).toEqual(['in', '', '', '']);
    expect(await page.$('.fake-thumbbar')).toBeNull();
    await page.close();
  });
});

describe('the command palette', () => {
  it('opens on Ctrl+K with focus in its input; arrows wrap, Enter runs, Escape gives focus back', async () => {
    const { page, problems } = await open('index.html', (p) => withDouble(p), harness.url);
    await frameReady(page);
    await page.focus('.fake-text');
    await page.keyboard.press('Control+k');
    const dialog = page.getByRole('dialog', { name: 'Command palette' });
    await dialog.waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Search commands');
    await expectAccessible(page, 'the command palette');
    const active = () => page.evaluate(() => document.querySelector('[role="option"][aria-selected="true"]')?.getAttribute('data-command-id'));
    const first = await active();
    await page.keyboard.press('ArrowUp');
    const last = await active();
    expect(last).not.toBe(first);
    await page.keyboard.press('ArrowDown');
    expect(await active()).toBe(first);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await page.evaluate(() => document.activeElement?.className)).toBe('fake-text');

    await page.keyboard.press('Control+k');
    await page.keyboard.type('next ch');
    expect(await active()).toBe('bible.nextChapter');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    expect(await fakeCalls(page, 'step')).toEqual([['chapter', 1]]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('with no match, Enter opens the search sheet with the query and nothing behind it', async () => {
    const { page } = await open('index.html', (p) => withDouble(p), harness.url);
    await frameReady(page);
    await page.keyboard.press('Control+k');
    await page.keyboard.type('zzqqxx');
    expect(await page.textContent('.qw-chrome-palette-empty')).toBe('No command matches “zzqqxx”.');
    await expectAccessible(page, 'the command palette with nothing matching');
    await page.evaluate(() => {
      (window as unknown as { __FAKE__: { cursor: boolean } }).__FAKE__.cursor = true;
    });
    await page.keyboard.press('Enter');
    const sheet = page.getByRole('dialog', { name: 'Search' });
    await sheet.waitFor();
    expect(JSON.parse((await sheet.getAttribute('data-overlay')) ?? 'null')).toEqual({ kind: 'search', mode: 'search', query: 'zzqqxx' });
    expect(await fakeCalls(page, 'openVerseSheet')).toEqual([]);
    await page.close();
  });

  it('offers the reference row once the engine says the text is a reference', async () => {
    const parse = `{ parseReference: (a) => new Promise((r) => setTimeout(() => {
      (window.__answered ??= []).push(a.input);
      r(a.input === 'jn 3:16'
        ? { status: 'exact', value: { range: { start: 43003016, end: 43003016 }, clamped: false } }
        : { status: 'invalid', value: { reason: { kind: 'rangeRunsBackwards', value: { book: 'x' } } } });
    }, 150)) }`;
    const { page } = await open('index.html', (p) => withDouble(p, {}, parse), harness.url);
    await frameReady(page);
    await page.keyboard.press('Control+k');
    await page.keyboard.type('jn 3:16');
    expect(await page.$('[data-command-id="bible.goToReference"]')).toBeNull();
    const row = await page.waitForSelector('[data-command-id="bible.goToReference"]');
    expect(await row.textContent()).toBe('Go to “jn 3:16”');
    await page.fill('.zvo-palette-input', 'grace');
    await page.waitForFunction(() => ((window as unknown as { __answered?: string[] }).__answered ?? []).includes('grace'));
    await settled(page);
    expect(await page.$('[data-command-id="bible.goToReference"]')).toBeNull();
    await page.fill('.zvo-palette-input', 'jn 3:16');
    await page.click('[data-command-id="bible.goToReference"]');
    expect(await fakeCalls(page, 'goTo')).toEqual([['jn 3:16']]);
    await page.close();
  });

  it('keeps Tab inside an open overlay', async () => {
    const { page } = await open('index.html', (p) => withDouble(p), harness.url);
    await frameReady(page);
    for (const [keys, name] of [
      ['Control+k', 'Command palette'],
      ['Control+,', 'Settings'],
    ] as const) {
      await page.keyboard.press(keys);
      const dialog = page.getByRole('dialog', { name });
      await dialog.waitFor();
      for (let i = 0; i < 8; i++) {
        await page.keyboard.press(i % 3 === 2 ? 'Shift+Tab' : 'Tab');
        const inside = await page.evaluate((n) => document.activeElement?.closest(`[role="dialog"][aria-label="${n}"]`) !== null, name);
        expect(inside, `${name} after ${i + 1} presses`).toBe(true);
      }
      await page.keyboard.press('Escape');
      if (name === 'Settings') await page.click('.fake-close');
      await dialog.waitFor({ state: 'detached' });
    }
    await page.close();
  });
});

describe('toasts over a dialog', () => {
  it.each([1024, 480])('stand clear of an open dialog’s head at %i px and stay put', async (width) => {
    const { page, problems } = await open('index.html', (p) => withDouble(p), harness.url);
    await page.setViewportSize({ width, height: 700 });
    await frameReady(page);
    await page.click('.fake-announce');
    const toast = page.locator('.zvo-toast-success');
    await toast.waitFor();
    const before = await toast.boundingBox();
    await page.keyboard.press('Control+,');
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await dialog.waitFor();
    const head = await dialog.locator('.fake-first').boundingBox();
    const box = await toast.boundingBox();
    const overlap = (a: NonNullable<typeof box>, b: NonNullable<typeof box>) =>
      Math.max(0, Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)) * Math.max(0, Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y));
    expect(overlap(box!, head!)).toBe(0);
    // A toast that jumped would land under a resting pointer and be held there.
    expect(box!.y).toBe(before!.y);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('undo and the native menu', () => {
  it('takes an Undo toast once for Ctrl+Z, even with the menu’s edit.undo arriving at once; in a text field Ctrl+Z is the field’s', async () => {
    const { page, problems } = await open('index.html', (p) => withDouble(p), harness.url);
    await frameReady(page);
    await page.click('.fake-announce');
    await page.waitForSelector('.zvo-toast-success');
    await page.focus('.fake-text');
    await page.keyboard.press('Control+z');
    await page.evaluate(() => (window as unknown as { __OSTRANE_DOUBLE__: { emit: (e: string, p: unknown) => void } }).__OSTRANE_DOUBLE__.emit('menu://command', 'edit.undo'));
    await page.waitForSelector('.zvo-toast', { state: 'detached' });
    expect(await page.evaluate(() => (window as unknown as { __FAKE__: { undone: number } }).__FAKE__.undone)).toBe(1);

    await page.click('.fake-announce');
    await page.waitForSelector('.zvo-toast-success');
    await page.click('.fake-note');
    await page.keyboard.type('abc');
    await page.keyboard.press('Control+z');
    expect(await page.inputValue('.fake-note')).toBe('');
    expect(await page.$('.zvo-toast-success')).not.toBeNull();
    expect(await page.evaluate(() => (window as unknown as { __FAKE__: { undone: number } }).__FAKE__.undone)).toBe(1);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('runs a menu id even when its condition is false, and a modal sends one enablement per change', async () => {
    const { page } = await open('index.html', (p) => withDouble(p, {}, "{ menuEnabledSet: () => null, menuShortcutsSet: () => null }"), harness.url);
    await frameReady(page);
    await page.waitForFunction(() => (window as unknown as { __OSTRANE_DOUBLE__: { listenerCount: (e: string) => number } }).__OSTRANE_DOUBLE__.listenerCount('menu://command') > 0);
    await page.evaluate(() => (window as unknown as { __OSTRANE_DOUBLE__: { emit: (e: string, p: unknown) => void } }).__OSTRANE_DOUBLE__.emit('menu://command', 'annotate.highlight'));
    await page.waitForFunction(() => (window as unknown as { __FAKE__: { calls: [string][] } }).__FAKE__.calls.some((c) => c[0] === 'highlight'));

    const enabled = async () => (await callsOf(page, 'menuEnabledSet')) as { enabled: Record<string, boolean> }[];
    const before = (await enabled()).length;
    expect((await enabled()).at(-1)?.enabled['bible.nextChapter']).toBe(true);
    const lastSays = (id: string, on: boolean) =>
      page.waitForFunction(
        ([i, v]) => {
          const sent = (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string; args: { enabled: Record<string, boolean> } }[] } }).__OSTRANE_DOUBLE__.calls.filter((c) => c.name === 'menuEnabledSet');
          return sent.at(-1)?.args.enabled[i as string] === v;
        },
        [id, on] as const,
      );
    await page.keyboard.press('Control+,');
    await page.getByRole('dialog', { name: 'Settings' }).waitFor();
    await lastSays('bible.nextChapter', false);
    await settled(page);
    expect((await enabled()).length).toBe(before + 1);
    expect((await enabled()).at(-1)?.enabled['bible.nextChapter']).toBe(false);
    await page.focus('.fake-first');
    await page.keyboard.press('ArrowRight');
    expect(await fakeCalls(page, 'step')).toEqual([]);
    await page.click('.fake-close');
    await lastSays('bible.nextChapter', true);
    await settled(page);
    expect((await enabled()).length).toBe(before + 2);
    expect((await enabled()).at(-1)?.enabled['bible.nextChapter']).toBe(true);
    // A cursor move re-reads the conditions: the first enables the verse rows, a second changes nothing and sends nothing.
    expect((await enabled()).at(-1)?.enabled['annotate.highlight']).toBe(false);
    await page.evaluate(() => {
      const fake = (window as unknown as { __FAKE__: { cursor: boolean; moveCursor: () => number } }).__FAKE__;
      fake.cursor = true;
      fake.moveCursor();
    });
    await lastSays('annotate.highlight', true);
    await settled(page);
    expect((await enabled()).length).toBe(before + 3);
    await page.evaluate(() => (window as unknown as { __FAKE__: { moveCursor: () => number } }).__FAKE__.moveCursor());
    await settled(page);
    expect((await enabled()).length).toBe(before + 3);
    await page.close();
  });
});

describe('Focus mode', () => {
  it('hides the bars, shows its exit pill, and leaves on Escape or the pill', async () => {
    const { page } = await open('index.html', (p) => withDouble(p), harness.url);
    await frameReady(page);
    await page.focus('.fake-text');
    await page.keyboard.press('Control+Shift+F');
    await page.waitForSelector('.qw-chrome[data-focus="true"]');
    expect(await page.getAttribute('.qw-chrome-focus-exit', 'data-shown')).toBe('true');
    await expectAccessible(page, 'Focus mode');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.qw-chrome[data-focus="false"]');
    expect(await page.$('.qw-chrome-focus-exit')).toBeNull();
    await page.keyboard.press('Control+Shift+F');
    await page.click('text=Exit Focus');
    await page.waitForSelector('.qw-chrome[data-focus="false"]');
    await page.close();
  });
});

describe('windows', () => {
  it('lands a passage window on its verse once, and never continues reading there', async () => {
    const slowPosition = "{ getPosition: () => new Promise((r) => setTimeout(() => r({ scope: 'reader', verseId: 1001001, updatedAt: 1 }), 300)) }";
    const { page, problems } = await open('index.html?ref=19023001', (p) => withDouble(p, { label: 'passage-1' }, slowPosition), harness.url);
    await frameReady(page);
    await page.waitForFunction(() => (window as unknown as { __FAKE__: { calls: [string][] } }).__FAKE__.calls.some((c) => c[0] === 'jumpTo'));
    await settled(page);
    expect(await fakeCalls(page, 'jumpTo')).toEqual([[19023001, {}]]);
    // A later request from another window lands after everything queued before it.
    await page.evaluate(() =>
      (window as unknown as { __OSTRANE_DOUBLE__: { emit: (e: string, p: unknown) => void } }).__OSTRANE_DOUBLE__.emit('ostrane://event', { kind: 'goToVerse', value: { verseId: 43003016 } }),
    );
    await page.waitForFunction(() => (window as unknown as { __FAKE__: { calls: [string][] } }).__FAKE__.calls.filter((c) => c[0] === 'jumpTo').length === 2);
    await settled(page);
    expect((await fakeCalls(page, 'jumpTo')).map((c) => c[0])).toEqual([19023001, 43003016]);
    expect(await fakeCalls(page, 'continueReading')).toEqual([]);
    expect(await callsOf(page, 'takeContinueOffer')).toEqual([]);
    // The stored position is never asked for, so a late answer has nothing to carry away.
    expect(await callsOf(page, 'getPosition')).toEqual([]);
    expect(await page.$('.zvo-toast')).toBeNull();
    expect(await page.$('[role="dialog"][aria-label="Tour"]')).toBeNull();
    expect(problems).toEqual([]);
    await page.close();
  });

  it('shows a device name holding markup as text and runs nothing', async () => {
    const name = '<img src=x onerror="window.__ran=1"><b>Laptop</b>';
    const offer = JSON.stringify({ deviceId: 'd', deviceName: name, verseId: 43003016, reference: 'John 3:16', updatedAt: 1 });
    const { page } = await open('index.html', (p) => withDouble(p, {}, `{ takeContinueOffer: () => (${offer}), requestGoToVerse: () => null }`), harness.url);
    await frameReady(page);
    const toast = await page.waitForSelector('.zvo-toast-info .qw-chrome-toast-message');
    expect(await toast.textContent()).toBe(`Continue from ${name} — John 3:16?`);
    expect(await toast.evaluate((el) => el.childElementCount)).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __ran?: number }).__ran)).toBeUndefined();
    await page.click('.qw-chrome-toast-action');
    await page.waitForFunction(() => (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string }[] } }).__OSTRANE_DOUBLE__.calls.some((c) => c.name === 'requestGoToVerse'));
    expect(await callsOf(page, 'requestGoToVerse')).toEqual([{ verseId: 43003016 }]);
    // An empty change list (an import, a sync merge) asks again; a list of verses does not.
    const emit = (verseIds: number[]) =>
      page.evaluate((v) => (window as unknown as { __OSTRANE_DOUBLE__: { emit: (e: string, p: unknown) => void } }).__OSTRANE_DOUBLE__.emit('ostrane://event', { kind: 'annotationsChanged', value: { verseIds: v } }), verseIds);
    await emit([43003016]);
    await emit([]);
    await page.waitForFunction(() => (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string }[] } }).__OSTRANE_DOUBLE__.calls.filter((c) => c.name === 'takeContinueOffer').length === 2);
    await settled(page);
    expect(await callsOf(page, 'takeContinueOffer')).toHaveLength(2);
    await page.close();
  });
});

describe('the start-up sayings', () => {
  const position = "{ getPosition: () => ({ scope: 'reader', verseId: 43003016, updatedAt: 1 }) }";

  it('says where reading continues, once, naming the header’s reference', async () => {
    const { page } = await open('index.html', (p) => withDouble(p, { store: { 'theme.mode': 'light' } }, position), harness.url);
    await frameReady(page);
    const said = await page.waitForSelector('.zvo-toast-info');
    expect(await said.textContent()).toContain('Continuing at John 3:16');
    expect(await fakeCalls(page, 'continueReading')).toEqual([[{ push: false }]]);
    expect(await page.$('[role="dialog"][aria-label="Tour"]')).toBeNull();
    await page.close();
  });

  it.each<[string, Record<string, unknown>, string, boolean]>([
    ['a first launch with an empty store', {}, "{ getPosition: () => null }", true],
    ['an empty store with a stored position', {}, position, false],
    ['an upgrade (a store holding any key)', { 'read.justify': false }, "{ getPosition: () => null }", false],
  ])('opens the tour by itself for %s only', async (_, store, responders, tour) => {
    const { page } = await open('index.html', (p) => withDouble(p, { store }, responders), harness.url);
    await frameReady(page);
    await page.waitForFunction(() => (window as unknown as { __OSTRANE_DOUBLE__: { storeData: Map<string, unknown> } }).__OSTRANE_DOUBLE__.storeData.has('app.firstRunStrip'));
    const verdict = () => page.evaluate(() => (window as unknown as { __OSTRANE_DOUBLE__: { storeData: Map<string, unknown> } }).__OSTRANE_DOUBLE__.storeData.get('app.firstRunStrip'));
    expect(await verdict()).toBe(tour ? 'show' : 'dismissed');
    if (tour) await page.waitForSelector('[role="dialog"][aria-label="Tour"]');
    else await settled(page);
    const dialog = await page.$('[role="dialog"][aria-label="Tour"]');
    expect(dialog !== null).toBe(tour);
    if (tour) {
      await page.click('.fake-close');
      await page.waitForFunction(() => (window as unknown as { __OSTRANE_DOUBLE__: { storeData: Map<string, unknown> } }).__OSTRANE_DOUBLE__.storeData.get('app.firstRunStrip') === 'dismissed');
      expect(await page.$('[role="dialog"][aria-label="Tour"]')).toBeNull();
    }
    await page.close();
  });

  it('asks the reader to hold its place before a size step, and writes only that key', async () => {
    const { page } = await open('index.html', (p) => withDouble(p, { store: { 'read.scriptureSize': 17 } }), harness.url);
    await frameReady(page);
    await page.focus('.fake-text');
    expect(await page.getAttribute('.fake-reader', 'data-size')).toBe('17');
    await page.keyboard.press('Control+=');
    await page.waitForSelector('.fake-reader[data-size="20"]');
    expect(await fakeCalls(page, 'holdPlace')).toHaveLength(1);
    expect(await page.evaluate(() => document.documentElement.style.getPropertyValue('--qw-scripture-size'))).toBe('20px');
    const sets = (await callsOf(page, 'plugin:store|set')) as { key: string; value: unknown }[];
    expect(sets.filter((s) => s.key !== 'app.firstRunStrip').map((s) => [s.key, s.value])).toEqual([['read.scriptureSize', 20]]);
    await page.close();
  });
});

describe('saved shortcuts', () => {
  it('warns of a refused one, sends it to the shell as empty, and ignores values that are not text', async () => {
    const overrides = { 'app.help': 'cmd+h', 'app.palette': 5, 'view.focus': 'mod+Y' };
    const { page, problems } = await open('index.html', (p) => withDouble(p, { store: { 'shortcuts.overrides': overrides } }, '{ menuShortcutsSet: () => null }'), harness.url);
    await frameReady(page);
    const warning = await page.waitForSelector('.zvo-toast-warning');
    expect(await warning.textContent()).toContain('The saved shortcut for app.help cannot be used, so that command has none.');
    // The saved overrides reach the shell, whether or not an empty map went first.
    await page.waitForFunction(() =>
      (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string; args: { overrides?: Record<string, string> } }[] } }).__OSTRANE_DOUBLE__.calls.some(
        (c) => c.name === 'menuShortcutsSet' && c.args?.overrides?.['view.focus'] !== undefined,
      ),
    );
    expect(((await callsOf(page, 'menuShortcutsSet')) as unknown[]).at(-1)).toEqual({ overrides: { 'app.help': '', 'view.focus': 'mod+Y' } });
    await page.focus('.fake-text');
    await page.keyboard.press('F1');
    await page.keyboard.press('Control+k');
    await page.getByRole('dialog', { name: 'Command palette' }).waitFor();
    expect(await page.$('[role="dialog"][aria-label="Help"]')).toBeNull();
    expect(await page.textContent('[data-command-id="view.focus"] .zvo-menu-shortcut')).toBe('Ctrl+Y');
    expect(await page.$('[data-command-id="app.help"] .zvo-menu-shortcut')).toBeNull();
    expect(await page.textContent('[data-command-id="app.palette"] .zvo-menu-shortcut')).toBe('Ctrl+K');
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the way back', () => {
  it('jumps from a Library tab with its spans, then returns to that tab after one step back', async () => {
    const { page, problems } = await open('index.html', (p) => withDouble(p), harness.url);
    await frameReady(page);
    await page.focus('.fake-text');
    await page.keyboard.press('Control+Shift+D');
    await page.click('.fake-row');
    await page.getByRole('dialog', { name: 'Library' }).waitFor({ state: 'detached' });
    // One call down: the reader paints the spans itself once it has landed.
    expect(await fakeCalls(page, 'jumpTo')).toEqual([[19023001, { spans: [{ verseId: 19023001, span: { startOffset: 0, endOffset: 4 } }] }]]);
    expect(await fakeCalls(page, 'paintSpans')).toEqual([]);
    const back = page.getByRole('button', { name: '← Back to Library' });
    await back.click();
    const library = page.getByRole('dialog', { name: 'Library' });
    await library.waitFor();
    expect(JSON.parse((await library.getAttribute('data-overlay')) ?? 'null')).toEqual({ kind: 'bookmarks' });
    expect(await fakeCalls(page, 'back')).toEqual([[]]);
    // Opening the Library again spent the way back.
    await page.click('.fake-close');
    await library.waitFor({ state: 'detached' });
    expect(await page.$('.qw-chrome-returnpill')).toBeNull();
    expect(problems).toEqual([]);
    await page.close();
  });
});
