import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium } from './chromium';
import { openReader, serveReaderHarness } from './reader-support';

let browser: { context: BrowserContext; close: () => Promise<void> };
let harness: { url: string; close: () => Promise<void> };

beforeAll(async () => {
  [browser, harness] = await Promise.all([launchChromium(), serveReaderHarness()]);
});
afterAll(async () => {
  await browser?.close();
  await harness?.close();
});

type Ev = [string, ...unknown[]];
const events = (page: Page) => page.evaluate(() => (window as unknown as { __reader: { events: Ev[] } }).__reader.events);
const slots = (page: Page) => page.$$eval('.qw-slot', (els) => els.map((e) => [Number(e.getAttribute('data-seq')), e.querySelector('.qw-chapter') !== null]));
const PSALM_1 = 50 + 40 + 27 + 36 + 34 + 24 + 21 + 4 + 31 + 24 + 22 + 25 + 29 + 36 + 10 + 13 + 10 + 42;

async function whenReady(page: Page) {
  await page.waitForFunction(() => (window as unknown as { __reader: { controller: { isReady(): boolean } | null } }).__reader.controller?.isReady() === true);
}
const go = (page: Page, verseId: number, options: Record<string, unknown> = {}) =>
  page.evaluate(([v, o]) => (window as unknown as { __reader: { controller: { goToVerse(v: number, o: unknown): void } } }).__reader.controller.goToVerse(v as number, o), [verseId, options] as const);

describe('the reading surface', () => {
  it('opens Psalm 3 as 3–7 at 3:1, then adds Psalm 2 above without moving the text', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { opening: { verseId: 19003001, offset: 0 }, delays: { '19:2': 400 } });
    await page.waitForFunction(() => document.querySelectorAll('.qw-slot .qw-chapter').length === 5);
    expect((await slots(page)).filter(([, ok]) => ok).map(([s]) => s)).toEqual([2, 3, 4, 5, 6].map((n) => PSALM_1 + n));
    const ev = await events(page);
    expect(ev.find((e) => e[0] === 'position')?.[1]).toEqual({ verseId: 19003001, offset: 0 });
    const top = await page.$eval('#v-19003001', (el) => el.getBoundingClientRect().top);
    await page.waitForFunction(() => document.querySelector('.qw-slot:first-child .qw-chapter[data-chapter="19002"]') !== null);
    const again = await page.$eval('#v-19003001', (el) => el.getBoundingClientRect().top);
    expect(Math.abs(again - top)).toBeLessThan(1);
    expect((await slots(page)).map(([s]) => s)).toEqual([PSALM_1 + 1, PSALM_1 + 2, PSALM_1 + 3, PSALM_1 + 4, PSALM_1 + 5, PSALM_1 + 6]);
    expect(await page.$$eval('.qw-surface [style]', (els) => els.length)).toBe(0);
    expect(problems).toEqual([]);
    await page.close();
  });
});
