// The chrome in the built bundle over the page-side double: the bars at three widths, their
// panels, the mode button, the first-launch tour, Settings and About.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { launchChromium } from './chromium';
import { expectAccessible } from './axe';
import { withDouble } from './frame-support';
import { disallowedStyles } from './style-allowlist';

const baseUrl = inject('baseUrl');
let browser: { context: BrowserContext; close: () => Promise<void> };

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

const ENGINE = {
  getBooks: [],
  // No reading position anywhere: a first launch opens the tour.
  getPosition: null,
  getContentMeta: {
    edition: 'reference',
    schemaVersion: 3,
    sourceTag: 'bsb-2025',
    sourceCommit: '0123456789abcdef',
    builtAt: '2026-12-01',
    versesSha256: 'ab'.repeat(32),
    verseCount: 31102,
  },
  getCredits: { scriptureText: 'Public domain.', thisEdition: 'Ours.', typography: 'Charis SIL.', compilation: null },
  getSyncStatus: {
    folder: null,
    deviceId: 'me',
    deviceName: 'me (linux)',
    lastExportAt: null,
    lastImportAt: null,
    peers: [],
    noteConflicts: [],
    staleHighlights: 0,
    staleNotes: 0,
    lastReport: null,
    lastError: null,
  },
};
// A stored preference file: not a first launch, so no tour unless a test asks for one.
const SEEN = { 'app.firstRunStrip': 'dismissed' };

async function open(width: number, store: Record<string, unknown> = SEEN, scheme: 'light' | 'dark' = 'light', engine: Record<string, unknown> = {}) {
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewportSize({ width, height: 760 });
  await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
  await withDouble(page, { store, responders: { ...ENGINE, ...engine } });
  await page.goto(`${baseUrl}/index.html`);
  await page.waitForSelector('.qw-chrome-appbar');
  return { page, errors };
}

const visibleNames = (page: Page, scope: string) =>
  page.$$eval(`${scope} button`, (bs) =>
    bs.filter((b) => (b as HTMLElement).offsetParent !== null).map((b) => b.getAttribute('aria-label') ?? b.textContent?.trim()),
  );
const storeSets = (page: Page) =>
  page.evaluate(() =>
    (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string; args: { key: string; value: unknown } }[] } }).__OSTRANE_DOUBLE__.calls
      .filter((c) => c.name === 'plugin:store|set')
      .map((c) => [c.args.key, c.args.value]),
  );

describe('the app bar', () => {
  it.each([
    {
      width: 1024,
      bar: ['Books & Chapters (Ctrl+B)', 'Topics', 'Search (Ctrl+F)', 'Library (Ctrl+Shift+D)', 'Switch to dark mode', 'Help (F1)', 'Settings (Ctrl+,)', 'Command palette (Ctrl+K)'],
      thumbs: false,
    },
    { width: 559, bar: ['Books & Chapters (Ctrl+B)', 'Text size and layout', 'More'], thumbs: true },
    { width: 400, bar: ['Books & Chapters (Ctrl+B)', 'Text size and layout', 'More'], thumbs: true },
  ])('at $width px shows $bar', async ({ width, bar, thumbs }) => {
    const { page, errors } = await open(width);
    expect(await visibleNames(page, '.qw-chrome-appbar')).toEqual(bar);
    expect(await page.isVisible('.qw-chrome-appname')).toBe(width >= 560);
    expect((await page.$$('.qw-chrome-thumbbar [data-item]')).length).toBe(thumbs ? 4 : 0);
    expect(await disallowedStyles(page)).toEqual([]);
    await expectAccessible(page, `the bars at ${width} px`);
    expect(errors).toEqual([]);
    await page.close();
  });

  it('is the compact bar on a touch screen wide but not 560 px tall', async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 800, height: 500 });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    await withDouble(page, { store: SEEN, responders: ENGINE });
    await page.goto(`${baseUrl}/index.html`);
    await page.waitForSelector('.qw-chrome-appbar[data-compact="true"]');
    expect(await visibleNames(page, '.qw-chrome-appbar')).toEqual(['Books & Chapters', 'Text size and layout', 'More']);
    expect(await page.isVisible('.qw-chrome-appname')).toBe(false);
    expect((await page.$$('.qw-chrome-thumbbar [data-item]')).length).toBe(4);
    await page.click('role=button[name="More"]');
    // The panel's code may still be on its way: the menu shows once it has come.
    await page.waitForSelector('role=menu[name="More"]');
    expect(await page.$$eval('role=menu[name="More"] >> role=menuitem', (items) => items.map((i) => i.textContent))).toEqual(['Focus', 'Dark mode', 'Settings', 'Help']);
    await page.close();
  });

  it.each([1024, 400])('draws its icons at the design sizes at %i px, the reference whole beside its caret', async (width) => {
    const { page } = await open(width);
    const icons = await page.$$eval('.qw-chrome-appbar svg, .qw-chrome-thumbbar svg', (svgs) =>
      svgs
        .filter((s) => s.getClientRects().length > 0)
        .map((s) => {
          const r = s.getBoundingClientRect();
          return { icon: s.getAttribute('data-icon'), size: [r.width, r.height], stroke: getComputedStyle(s).strokeWidth };
        }),
    );
    expect(icons.length).toBeGreaterThan(width < 560 ? 5 : 6);
    for (const i of icons) expect(i).toEqual({ icon: i.icon, size: i.icon === 'chevron' ? [16, 16] : [20, 20], stroke: '1.5px' });
    const text = await page.$eval('.qw-chrome-nav-text', (t) => ({ shown: t.getBoundingClientRect().width, needed: t.scrollWidth, words: t.textContent }));
    expect(text.shown).toBeGreaterThan(0);
    expect(text.needed).toBeLessThanOrEqual(Math.ceil(text.shown));
    await page.close();
  });

  it('holds the menu or the text panel, and the scrim takes the dismissing press', async () => {
    const { page } = await open(400);
    await page.click('role=button[name="More"]');
    await page.waitForSelector('role=menu[name="More"]');
    await expectAccessible(page, 'the More menu');
    await page.click('role=button[name="Text size and layout"]');
    expect(await page.$('role=menu[name="More"]')).toBeNull();
    await page.waitForSelector('role=group[name="Text size and layout"]');
    await expectAccessible(page, 'the text size and layout panel');
    await page.evaluate(() => {
      const w = window as unknown as { __reached: number };
      w.__reached = 0;
      document.querySelector('.qw-chrome-main')?.addEventListener('click', () => (w.__reached += 1));
    });
    const under = await page.$eval('.qw-chrome-main', (m) => {
      const r = m.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    expect(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.className, under)).toBe('qw-chrome-overflow-scrim');
    await page.mouse.click(under.x, under.y);
    expect(await page.$('role=group[name="Text size and layout"]')).toBeNull();
    expect(await page.evaluate(() => (window as unknown as { __reached: number }).__reached)).toBe(0);
    await page.close();
  });

  it('turns a dark system light with one press of the mode button', async () => {
    const { page } = await open(1024, { ...SEEN, 'theme.mode': 'system' }, 'dark');
    await page.waitForFunction(() => document.documentElement.dataset.mode === 'dark');
    await page.click('role=button[name="Switch to light mode"]');
    await page.waitForFunction(() => document.documentElement.dataset.mode === 'light');
    expect(await storeSets(page)).toContainEqual(['theme.mode', 'light']);
    expect(await page.isVisible('role=button[name="Switch to dark mode"]')).toBe(true);
    await page.close();
  });
});

describe('the tour', () => {
  it('opens by itself on a first launch, rings the control a step names, and closes for good', async () => {
    const { page } = await open(1024, {});
    const card = await page.waitForSelector('role=dialog[name="Tour"]');
    expect(await card.textContent()).toContain('1 of 7');
    // "Mark what matters" names the Library's ribbon.
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowRight');
    await page.waitForSelector('.qw-chrome-tour-ring');
    await expectAccessible(page, 'the tour');
    const [ring, nav] = await Promise.all([
      page.$eval('.qw-chrome-tour-ring', (r) => r.getBoundingClientRect().toJSON() as DOMRect),
      page.$eval('.qw-chrome-action-bookmarks', (n) => n.getBoundingClientRect().toJSON() as DOMRect),
    ]);
    expect(Math.abs(ring.top - (nav.top - 6))).toBeLessThanOrEqual(1);
    expect(Math.abs(ring.width - (nav.width + 12))).toBeLessThanOrEqual(1);
    const cardBox = await card.evaluate((c) => c.getBoundingClientRect().toJSON() as DOMRect);
    expect(cardBox.top >= nav.bottom + 14 || cardBox.bottom <= nav.top - 14 || cardBox.left >= nav.right + 14 || cardBox.right <= nav.left - 14).toBe(true);
    expect(await disallowedStyles(page)).toEqual([]);
    await page.mouse.click(5, 700);
    expect(await page.isVisible('role=dialog[name="Tour"]')).toBe(true);
    await page.keyboard.press('Escape');
    await page.waitForSelector('role=dialog[name="Tour"]', { state: 'detached' });
    expect(await storeSets(page)).toContainEqual(['app.firstRunStrip', 'dismissed']);
    await page.close();
  });

  it('takes five steps in the compact layout, ringing the thumb bar', async () => {
    const { page } = await open(400, {});
    await page.waitForSelector('role=dialog[name="Tour"]');
    expect(await page.textContent('.qw-chrome-tour-count')).toBe('1 of 5');
    await page.keyboard.press('ArrowRight');
    await page.waitForSelector('.qw-chrome-tour-ring');
    const [ring, books] = await Promise.all([
      page.$eval('.qw-chrome-tour-ring', (r) => r.getBoundingClientRect().toJSON() as DOMRect),
      page.$eval('.qw-chrome-thumbbar [data-item="books"]', (n) => n.getBoundingClientRect().toJSON() as DOMRect),
    ]);
    expect(Math.abs(ring.left - (books.left - 6))).toBeLessThanOrEqual(1);
    for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowRight');
    expect(await page.textContent('.qw-chrome-tour-title')).toBe('Topics, and the rest');
    await page.click('role=button[name="Start reading"]');
    await page.waitForSelector('role=dialog[name="Tour"]', { state: 'detached' });
    await page.close();
  });
});

describe('Settings', () => {
  it('opens at Appearance on a wide window; each Reading row moves its preference', async () => {
    const { page } = await open(1024);
    await page.click('role=button[name="Settings (Ctrl+,)"]');
    await page.waitForSelector('role=dialog[name="Settings"]');
    expect(await page.getAttribute('role=tab[selected]', 'aria-selected')).toBe('true');
    expect(await page.textContent('role=tab[selected]')).toBe('Appearance');
    // The close button ends the title's line.
    const [title, close, dialog] = await Promise.all(
      ['.zvo-modal-title', 'role=button[name="Close Settings"]', 'role=dialog[name="Settings"]'].map((s) =>
        page.$eval(s, (e) => e.getBoundingClientRect().toJSON() as DOMRect),
      ),
    );
    expect(Math.abs(title!.top + title!.height / 2 - (close!.top + close!.height / 2))).toBeLessThanOrEqual(2);
    expect(dialog!.right - close!.right).toBeLessThanOrEqual(32);
    await page.click('role=tab[name="Reading"]');
    const pane = page.locator('role=tabpanel');
    for (const [name, key] of [
      ['Section headings', 'read.sectionHeadings'],
      ['Notes at the end of a chapter', 'read.chapterEndFootnotes'],
      ['Verse numbers', 'read.verseNumbers'],
      ['Justify', 'read.justify'],
      ['Words of Christ in blue', 'read.wordsOfChrist'],
      ['Tap to show the toolbars', 'read.tapToToggleChrome'],
      ['Include the reference when copying', 'read.copyIncludesReference'],
    ] as const) {
      await pane.locator(`role=switch[name="${name}"]`).click();
      expect(await storeSets(page)).toContainEqual([key, false]);
    }
    for (const [group, option, key, value] of [
      ['Presentation', 'Read', 'read.presentation', 'read'],
      ['Column width', 'Wide', 'read.measure', 'wide'],
      ['Line spacing', 'Loose', 'read.leading', 'loose'],
    ] as const) {
      await pane.locator(`role=radiogroup[name="${group}"] >> role=radio[name="${option}"]`).click();
      expect(await storeSets(page)).toContainEqual([key, value]);
    }
    await page.fill('role=slider[name="Size"]', '6');
    expect(await storeSets(page)).toContainEqual(['read.scriptureSize', 26]);
    await pane.locator('text="26"').waitFor();
    await pane.locator('role=button[name="Reset"]').click();
    expect((await storeSets(page)).at(-1)).toEqual(['read.scriptureSize', 18]);
    expect(await disallowedStyles(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await page.waitForSelector('role=dialog[name="Settings"]', { state: 'detached' });
    await page.close();
  });

  it('selects no text of its controls, while a licence and Help keep their selection', async () => {
    const { page } = await open(1024);
    const selected = () => page.evaluate(() => window.getSelection()?.toString().trim() ?? '');
    await page.click('role=button[name="Settings (Ctrl+,)"]');
    await page.locator('role=tabpanel >> .zvo-setting-desc').first().click({ clickCount: 3 });
    expect(await selected()).toBe('');
    await page.click('role=tab[name="About"]');
    await page.locator('.zvo-license').first().click({ clickCount: 3 });
    expect(await selected()).not.toBe('');
    await page.keyboard.press('Escape');
    await page.click('role=button[name="Help (F1)"]');
    await page.locator('role=tabpanel >> p').first().click({ clickCount: 3 });
    expect(await selected()).not.toBe('');
    await page.close();
  });

  it('has no blocking accessibility fault on any pane', async () => {
    const { page } = await open(1024);
    await page.click('role=button[name="Settings (Ctrl+,)"]');
    await page.waitForSelector('role=dialog[name="Settings"]');
    const names = await page.$$eval('[role="dialog"][aria-label="Settings"] [role="tab"]', (tabs) => tabs.map((t) => t.textContent ?? ''));
    expect(names).toContain('About');
    for (const name of names) {
      await page.click(`role=tab[name="${name}"]`);
      await page.waitForSelector(`role=tab[name="${name}"][selected]`);
      if (name === 'About') await page.waitForSelector('.qw-chrome-license-packages > summary');
      if (name === 'Sync') await page.waitForSelector('role=button[name="Choose a folder…"]');
      await expectAccessible(page, `Settings on ${name}`);
    }
    await page.close();
  });

  it('is a list until a row is chosen on a narrow window, with the way back', async () => {
    const { page } = await open(400);
    await page.click('role=button[name="More"]');
    await page.click('role=menuitem[name="Settings"]');
    await page.waitForSelector('role=dialog[name="Settings"]');
    expect(await page.isVisible('role=tabpanel')).toBe(false);
    await expectAccessible(page, 'Settings as a list on a narrow window');
    await page.click('role=tab[name="About"]');
    await page.waitForSelector('text=← Settings');
    expect(await page.textContent('.zvo-modal-title')).toBe('About');
    await expectAccessible(page, 'a Settings pane drilled into on a narrow window');
    // A full-screen sheet, the pane's heading not repeating the title.
    const sheet = await page.$eval('role=dialog[name="Settings"]', (d) => d.getBoundingClientRect().toJSON() as DOMRect);
    expect([sheet.left, sheet.width]).toEqual([0, 400]);
    expect(await page.isVisible('[role="tabpanel"] >> role=heading[name="Ostrane Bible"]')).toBe(true);
    await page.click('text=← Settings');
    await page.click('role=tab[name="Sync"]');
    await page.waitForSelector('role=button[name="Choose a folder…"]');
    expect(await page.textContent('.zvo-modal-title')).toBe('Sync');
    expect(await page.$$eval('[role="tabpanel"] h3', (hs) => hs.filter((h) => h.getClientRects().length > 0).map((h) => h.textContent))).toEqual([
      'Export and import',
    ]);
    await page.close();
  });

  it('shows About with the full notices chunk, loaded when About opens', async () => {
    const { page, errors } = await open(1024);
    const chunk = () => page.evaluate(() => performance.getEntriesByType('resource').some((e) => /licence-notices/.test(e.name)));
    expect(await chunk()).toBe(false);
    await page.click('role=button[name="Settings (Ctrl+,)"]');
    await page.click('role=tab[name="About"]');
    const summary = await page.waitForSelector('.qw-chrome-license-packages > summary');
    expect(await summary.textContent()).toMatch(/^\d[\d,]* packages$/);
    expect(await chunk()).toBe(true);
    expect(await page.textContent('.zvo-about-version')).toBe('content bsb-2025 · build 0123456 · schema 3 · built 2026-12-01');
    // The scripture's rights read in the selectable licence style, the build line selectable too.
    const scripture = await page.$eval('xpath=//h3[.="The Scripture text"]/following-sibling::*[1]', (p) => {
      const s = getComputedStyle(p);
      return { text: p.textContent, whiteSpace: s.whiteSpace, select: s.userSelect || s.webkitUserSelect, mono: s.fontFamily === getComputedStyle(document.querySelector('.zvo-about-version')!).fontFamily };
    });
    expect(scripture).toEqual({ text: 'Public domain.', whiteSpace: 'pre-wrap', select: 'text', mono: true });
    expect(await page.$eval('.zvo-about-version', (v) => getComputedStyle(v).userSelect)).toBe('text');
    // One scroller: the pane, under a title and rail that stay where they are.
    const scrolling = await page.$eval('role=dialog[name="Settings"]', (d) => {
      const pane = d.querySelector<HTMLElement>('.zvo-settings-pane')!;
      const rail = d.querySelector<HTMLElement>('.zvo-settings-nav')!;
      pane.scrollTop = 400;
      const railInside = rail.getBoundingClientRect().bottom <= d.getBoundingClientRect().bottom + 1;
      return { dialog: d.scrollHeight > d.clientHeight + 1, pane: pane.scrollTop > 0, railInside };
    });
    expect(scrolling).toEqual({ dialog: false, pane: true, railInside: true });
    await summary.click();
    const first = await page.waitForSelector('.qw-chrome-license-packages .qw-chrome-license-text > summary');
    await first.click();
    await page.waitForSelector('.qw-chrome-license-packages pre.zvo-license');
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('recording a shortcut in the real registry', () => {
  it('claims the keys it takes: a chord bound elsewhere is refused naming that command and runs nothing; Escape keeps the old key', async () => {
    const { page } = await open(1024);
    await page.click('role=button[name="Settings (Ctrl+,)"]');
    await page.click('role=tab[name="Shortcuts"]');
    const key = page.locator('role=button[name="Change the shortcut for Focus"]');
    const before = await key.textContent();
    await key.click();
    expect(await key.textContent()).toBe('Press a key…');
    await page.keyboard.press('Shift');
    expect(await key.textContent()).toBe('Press a key…');
    await page.keyboard.press('Control+K');
    expect(await page.textContent('[role="tabpanel"] [role="alert"]')).toBe('"Ctrl+K" is already bound to Command Palette.');
    await expectAccessible(page, 'Shortcuts saying a chord is taken');
    expect(await page.$('.zvo-palette')).toBeNull();
    await page.keyboard.press('Escape');
    expect(await key.textContent()).toBe(before);
    expect(await page.isVisible('role=dialog[name="Settings"]')).toBe(true);
    expect((await storeSets(page)).filter(([k]) => k === 'shortcuts.overrides')).toEqual([]);
    // The chord a command already answers to is accepted for that command itself, and saved.
    const search = page.locator('role=button[name="Change the shortcut for Search…"]');
    await search.click();
    await page.keyboard.press('Control+F');
    expect(await search.textContent()).toBe('Ctrl+F');
    expect(await page.$('[role="tabpanel"] [role="alert"]')).toBeNull();
    expect((await storeSets(page)).filter(([k]) => k === 'shortcuts.overrides')).toEqual([['shortcuts.overrides', { 'search.open': 'mod+f' }]]);
    expect(await page.$('.qw-chrome-search')).toBeNull();
    await page.close();
  });
});

describe('the front matter', () => {
  it('shows both pages from the picker, in the scripture face, and leads to About', async () => {
    const GENESIS = { id: 1, name: 'Genesis', refName: 'Genesis', abbrev: 'Gen', testament: 'ot', chapters: 50, firstVerseId: 1001001, lastVerseId: 1050026 };
    const { page, errors } = await open(1024, SEEN, 'light', { getBooks: [GENESIS] });
    await page.click('.qw-chrome-nav');
    await page.click('.qw-chrome-picker-front >> text=Preface');
    const preface = await page.waitForSelector('role=article[name="Preface"]');
    expect(await preface.$$eval('.qw-chrome-frontmatter-line', (ls) => ls.map((l) => l.getAttribute('data-poet')).join(''))).toBe('12'.repeat(10));
    expect(await preface.evaluate((a) => getComputedStyle(a).fontFamily)).toContain('Charis SIL');
    expect(await preface.$eval('.qw-chrome-frontmatter-signoff', (p) => p.textContent)).toBe('With every good wish,\n\nThe makers of Ostrane Bible');
    await expectAccessible(page, 'the preface');
    await page.click('role=button[name="← Reading"]');
    await page.click('.qw-chrome-nav');
    await page.click('.qw-chrome-picker-front >> text=About the Berean Standard Bible');
    const about = await page.waitForSelector('role=article[name="About the Berean Standard Bible"]');
    expect(await about.$$eval('figcaption', (fs) => fs.map((f) => f.textContent))).toEqual(['Acts 17:11', 'Colossians 4:16']);
    expect(await about.$$('a')).toHaveLength(0);
    await expectAccessible(page, 'About the Berean Standard Bible');
    await page.click('role=button[name="Version, copyright and licences →"]');
    await page.waitForSelector('role=dialog[name="Settings"] >> .qw-chrome-about');
    expect(await page.textContent('role=tab[selected]')).toBe('About');
    expect(await disallowedStyles(page)).toEqual([]);
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('About and Help from their commands', () => {
  it.each([
    { width: 1024, title: 'Settings', drilled: false },
    { width: 400, title: 'About', drilled: true },
  ])('the About command at $width px opens Settings at About', async ({ width, title, drilled }) => {
    const { page } = await open(width);
    await page.evaluate(() =>
      (window as unknown as { __OSTRANE_DOUBLE__: { emit(e: string, p: unknown): void } }).__OSTRANE_DOUBLE__.emit('menu://command', 'app.about'),
    );
    await page.waitForSelector('role=dialog[name="Settings"] >> .qw-chrome-about');
    expect(await page.textContent('.zvo-modal-title')).toBe(title);
    if (drilled) expect(await page.isVisible('text=← Settings')).toBe(true);
    else expect(await page.textContent('role=tab[selected]')).toBe('About');
    await page.close();
  });

  it('F1 opens Help at its first topic on a wide window, with the tour a button away', async () => {
    const { page } = await open(1024);
    await page.keyboard.press('F1');
    await page.waitForSelector('role=dialog[name="Help"]');
    expect(await page.textContent('role=tab[selected]')).toBe('Getting started');
    expect(await page.textContent('[role="tabpanel"] kbd')).toBe('Ctrl+B');
    const topics = await page.$$eval('[role="dialog"][aria-label="Help"] [role="tab"]', (tabs) => tabs.map((t) => t.textContent ?? ''));
    expect(topics.length).toBeGreaterThan(1);
    for (const topic of topics) {
      await page.click(`role=tab[name="${topic}"]`);
      await page.waitForSelector(`role=tab[name="${topic}"][selected]`);
      await expectAccessible(page, `Help on ${topic}`);
    }
    await page.click(`role=tab[name="${topics[0]}"]`);
    await page.click('role=button[name="Take the tour"]');
    await page.waitForSelector('role=dialog[name="Tour"]');
    await page.close();
  });
});

type Responders = Record<string, unknown>;
const engineCalls = (page: Page) =>
  page.evaluate(() =>
    (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string; args: unknown }[] } }).__OSTRANE_DOUBLE__.calls.filter((c) => !c.name.startsWith('plugin:')),
  );

describe('the Sync pane in the frame', () => {
  it('chooses, refuses, stops and fails as the engine answers; export and import report in toasts', async () => {
    const { page, errors } = await open(1024);
    // The chooser answers when the test says; the engine refuses one folder and one stop.
    await page.evaluate(() => {
      const w = window as unknown as { __OSTRANE_DOUBLE__: { responders: Responders }; __pick: ((p: unknown) => void) | null; __stopFails: boolean };
      const r = w.__OSTRANE_DOUBLE__.responders;
      let status = { ...(r.getSyncStatus as Record<string, unknown>) };
      w.__stopFails = false;
      r.getSyncStatus = () => status;
      // Each chooser answers once; the next pick waits for the next chooser to be asked for.
      r['plugin:dialog|open'] = () =>
        new Promise((done) => {
          w.__pick = (p) => {
            w.__pick = null;
            done(p);
          };
        });
      r.setSyncFolder = (a: { path: string | null }) => {
        if (a.path === '/srv/gone') return { status: 'refused', value: { reason: 'The folder /srv/gone does not exist.' } };
        if (a.path === null && w.__stopFails) return Promise.reject(new Error('The folder could not be released'));
        status = { ...status, folder: a.path };
        return { status: 'ok', value: { path: a.path ?? '' } };
      };
      r['plugin:dialog|save'] = '/tmp/all.json';
      r.exportAnnotations = () => Promise.reject(new Error('The disk is full'));
      r.importAnnotations = { filesRead: 1, filesRejected: [{ reason: 'not an annotations file written by Ostrane (format `x`)' }], highlightsAdded: 0, highlightsUpdated: 0, notesAdded: 0, notesUpdated: 0 };
    });
    await page.click('role=button[name="Settings (Ctrl+,)"]');
    await page.click('role=tab[name="Sync"]');
    const pane = page.locator('role=tabpanel');
    await pane.locator('text=Off. Your notes and highlights stay on this device.').waitFor();
    // The chooser is asked for once the pane's late file calls have come, which can be after the
    // button already says it is choosing.
    const pick = async (path: string | null) => {
      await page.waitForFunction(() => typeof (window as unknown as { __pick: unknown }).__pick === 'function');
      await page.evaluate((p) => (window as unknown as { __pick: (p: unknown) => void }).__pick(p), path);
    };

    // Cancelled: nothing said, nothing sent.
    await page.click('role=button[name="Choose a folder…"]');
    const choosing = page.locator('role=button[name="Choosing…"]');
    await choosing.waitFor();
    expect(await choosing.isDisabled()).toBe(true);
    await pick(null);
    await page.locator('role=button[name="Choose a folder…"]').waitFor();
    expect(await pane.locator('role=alert').count()).toBe(0);

    // Refused: the engine's sentence under the row, still off.
    await page.click('role=button[name="Choose a folder…"]');
    await choosing.waitFor();
    await pick('/srv/gone');
    expect(await pane.locator('role=alert').textContent()).toBe('The folder /srv/gone does not exist.');
    await expectAccessible(page, 'the Sync pane saying a refusal');
    expect(await pane.locator('text=Off. Your notes and highlights stay on this device.').count()).toBe(1);

    // Chosen: read again, the folder's rows follow and the refusal goes.
    await page.click('role=button[name="Choose a folder…"]');
    await choosing.waitFor();
    await pick('/srv/sync');
    await pane.locator('text="/srv/sync"').waitFor();
    expect(await pane.locator('role=alert').count()).toBe(0);
    expect(await pane.locator('text=Nothing written yet — the next change you make goes to the folder within a few seconds.').count()).toBe(1);
    await expectAccessible(page, 'the Sync pane with a folder');

    // A stop that fails keeps the folder named; the next one clears it.
    await page.evaluate(() => ((window as unknown as { __stopFails: boolean }).__stopFails = true));
    await page.click('role=button[name="Stop syncing"]');
    expect(await pane.locator('role=alert').textContent()).toBe('Sync could not be set up — The folder could not be released');
    expect(await pane.locator('text="/srv/sync"').count()).toBe(1);
    await page.evaluate(() => ((window as unknown as { __stopFails: boolean }).__stopFails = false));
    await page.click('role=button[name="Change…"]');
    await choosing.waitFor();
    await pick(null);
    await page.locator('role=button[name="Change…"]').waitFor();
    expect(await pane.locator('role=alert').count()).toBe(0);
    await page.click('role=button[name="Stop syncing"]');
    await pane.locator('text=Off. Your notes and highlights stay on this device.').waitFor();
    expect((await engineCalls(page)).filter((c) => c.name === 'setSyncFolder').map((c) => c.args)).toEqual([
      { path: '/srv/gone' },
      { path: '/srv/sync' },
      { path: null },
      { path: null },
    ]);

    // Export and import run their commands, which report in toasts.
    await page.click('role=button[name="Export…"]');
    await page.locator('.qw-chrome-toasts >> text=The export failed — The disk is full').waitFor();
    await expectAccessible(page, 'an error toast over Settings');
    await page.evaluate(() => {
      (window as unknown as { __OSTRANE_DOUBLE__: { responders: Responders } }).__OSTRANE_DOUBLE__.responders['plugin:dialog|open'] = ['/tmp/other.json'];
    });
    await page.click('role=button[name="Import…"]');
    await page.locator('.qw-chrome-toasts >> text=Not imported — not an annotations file written by Ostrane (format `x`)').waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('Reset settings in the frame', () => {
  it('asks, then puts every preference back at once and asks the engine nothing', async () => {
    const stored = {
      ...SEEN,
      'theme.mode': 'dark',
      'theme.accent': 'crimson',
      'ui.density': 'comfortable',
      'read.presentation': 'read',
      'shortcuts.overrides': { 'view.focus': 'mod+j' },
    };
    const { page, errors } = await open(1024, stored);
    const root = () => page.evaluate(() => ({ ...document.documentElement.dataset }));
    await page.waitForFunction(() => document.documentElement.dataset.accent === 'crimson');
    expect(await root()).toMatchObject({ mode: 'dark', accent: 'crimson', density: 'comfortable' });
    await page.click('role=button[name="Settings (Ctrl+,)"]');
    await page.click('role=tab[name="Advanced"]');
    await page.click('role=button[name="Reset settings"]');
    const ask = page.locator('role=group[name="Reset every setting?"]');
    await ask.waitFor();
    await expectAccessible(page, 'the reset question, in the dark crimson theme');
    await ask.locator('role=button[name="Cancel"]').click();
    expect(await ask.count()).toBe(0);
    await page.click('role=button[name="Reset settings"]');
    const before = (await engineCalls(page)).length;
    const setsBefore = (await storeSets(page)).length;
    await ask.locator('role=button[name="Reset"]').click();
    await page.waitForFunction(() => document.documentElement.dataset.accent === 'brivel');
    expect(await root()).toMatchObject({ mode: 'light', accent: 'brivel', density: 'compact' });
    // Every key written with its default (the frame then settles the first-launch state again).
    const written = (await storeSets(page)).slice(setsBefore, setsBefore + 20);
    expect(written).toHaveLength(20);
    expect(Object.fromEntries(written)).toMatchObject({
      'theme.mode': 'system',
      'theme.accent': 'brivel',
      'ui.density': 'compact',
      'read.presentation': 'study',
      'shortcuts.overrides': {},
      'app.firstRunStrip': 'undecided',
    });
    expect(await page.getAttribute('.zvo-statusbar >> role=radio[name="Study"]', 'aria-checked')).toBe('true');
    // The annotations are the engine's: a reset sends it nothing (the native menu only hears
    // that the cleared override gave the keys back).
    expect((await engineCalls(page)).slice(before).filter((c) => c.name !== 'menuShortcutsSet')).toEqual([]);
    expect(errors).toEqual([]);
    await page.close();
  });
});
