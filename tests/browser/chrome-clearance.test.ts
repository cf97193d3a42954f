// The way-back bar and the toasts over the whole application: at every width from 480 px up,
// in Study and Read, with and without the notes rail, light and dark, neither covers the text
// column nor a control of the bars, nor each other.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './chromium';
import { openStudy, serveStudyHarness } from './study-support';

let browser: { context: BrowserContext; close: () => Promise<void> };
let harness: { url: string; close: () => Promise<void> };

beforeAll(async () => {
  [browser, harness] = await Promise.all([launchChromium(), serveStudyHarness()]);
});
afterAll(async () => {
  await browser?.close();
  await harness?.close();
});

const WIDTHS = [480, 559, 560, 640, 759, 760, 900, 1024, 1180, 1280, 1400, 1920];
const HEIGHT = 760;

interface Rect {
  name: string;
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Every pair of boxes that cover one another by more than a pixel each way. */
function overlaps(a: Rect[], b: Rect[]): string[] {
  const found: string[] = [];
  for (const x of a) {
    for (const y of b) {
      const w = Math.min(x.right, y.right) - Math.max(x.left, y.left);
      const h = Math.min(x.bottom, y.bottom) - Math.max(x.top, y.top);
      if (w > 1 && h > 1) found.push(`${x.name} covers ${y.name} by ${Math.round(w)}×${Math.round(h)}`);
    }
  }
  return found;
}

// What a reader sees of the page: the text column where the reading region shows it (in the
// compact layout the bars lie over the region and the text between them is what shows), each
// control of the bars, the way-back bar and each toast.
const measure = (page: Page) =>
  page.evaluate(() => {
    const box = (name: string, r: DOMRect) => ({ name, left: r.left, top: r.top, right: r.right, bottom: r.bottom });
    const shown = (el: Element) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(el).visibility !== 'hidden';
    };
    const column = document.querySelector('.qw-surface .qw-column')!.getBoundingClientRect();
    const scroller = document.querySelector('.qw-surface .qw-scroll')!.getBoundingClientRect();
    const root = document.querySelector<HTMLElement>('.qw-chrome')!;
    const room = (n: string) => parseFloat(root.style.getPropertyValue(n)) || 0;
    const text = box('the text column', new DOMRect(column.left, scroller.top + room('--qw-chrome-room-top'), column.width, scroller.height - room('--qw-chrome-room-top') - room('--qw-chrome-room-bottom')));
    const controls = Array.from(document.querySelectorAll('.qw-chrome-bar-top, .qw-chrome-bar-strip, .qw-chrome-bar-bottom'))
      .flatMap((bar) => Array.from(bar.querySelectorAll('button, [role="radio"], input, select, a[href]')))
      .filter(shown)
      .map((c) => box(`the bar's "${c.getAttribute('aria-label') ?? c.textContent?.trim()}"`, c.getBoundingClientRect()));
    const pill = Array.from(document.querySelectorAll('.qw-chrome-returnpill')).filter(shown).map((p) => box('the way-back bar', p.getBoundingClientRect()));
    const toasts = Array.from(document.querySelectorAll('.qw-chrome-toasts > .zvo-toast')).filter(shown).map((t, i) => box(`toast ${i + 1}`, t.getBoundingClientRect()));
    return { text, controls, pill, toasts, width: innerWidth };
  });

async function wayBackAndToast(page: Page) {
  // A jump from the Library leaves a way back to it.
  await page.keyboard.press('Control+Shift+D');
  await page.getByRole('dialog', { name: 'Library' }).locator('[data-library-row="b1"] .qw-chrome-library-row-ref').click();
  const pill = page.getByRole('group', { name: 'Way back' });
  await pill.waitFor();
  // A refused highlight says so in an error toast, which stays until it is dismissed.
  await page.click('.qw-v[data-v="1002003"]:not(:empty)');
  await page.getByRole('toolbar', { name: 'Selection actions' }).getByRole('button', { name: 'Sky highlight' }).click();
  await page.locator('.qw-chrome-toasts .zvo-toast-error').waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('toolbar', { name: 'Selection actions' }).waitFor({ state: 'detached' });
  return pill;
}

const settle = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

describe('the way-back bar and the toasts', () => {
  it.each([
    { presentation: 'study', rail: true },
    { presentation: 'study', rail: false },
    { presentation: 'read', rail: true },
    { presentation: 'read', rail: false },
  ])('stand clear of the text and the bars in $presentation, notes rail $rail', async ({ presentation, rail }) => {
    const { page, problems } = await openStudy(browser.context, harness.url, {
      prefs: { 'read.presentation': presentation, 'panels.notesMargin': rail },
      refuse: ['setHighlight'],
      bookmarks: [{ id: 'b1', verseId: 1002001, label: '', reference: 'Genesis 2:1', preview: 'Thus the heavens', updatedAt: 1, deleted: false }],
    });
    await page.setViewportSize({ width: 1024, height: HEIGHT });
    const pill = await wayBackAndToast(page);
    const faults: string[] = [];
    for (const scheme of ['light', 'dark'] as const) {
      await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: HEIGHT });
        await page.waitForFunction((w) => innerWidth === w, width);
        await settle(page);
        const m = await measure(page);
        // Both are there to be measured at every width.
        expect([m.pill.length, m.toasts.length], `at ${width} px`).toEqual([1, 1]);
        const here = [...overlaps(m.pill, [m.text, ...m.controls]), ...overlaps(m.toasts, [m.text, ...m.controls, ...m.pill])];
        faults.push(...here.map((f) => `${scheme}, ${width} px: ${f}`));
      }
    }
    expect(faults).toEqual([]);
    // The bar still works where it stands.
    await pill.getByRole('button', { name: '← Back to Library' }).click();
    await page.getByRole('dialog', { name: 'Library' }).waitFor();
    expect(problems.filter((p) => !p.includes('setHighlight'))).toEqual([]);
    await page.close();
  });
});
