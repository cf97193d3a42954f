// The full search screen in the built bundle over the real engine: See all, paging to the total,
// the book filter, new words, a refused page and whole words only.
import { execFileSync } from 'node:child_process';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { contentDatabase, ENGINE_FORWARD } from '../support/engine';
import { expectAccessible } from './axe';
import { engineSuite } from './engine-suite';
import { disallowedStyles } from './style-allowlist';

const suite = engineSuite();

/** How many verses of the content database match an index query, in the whole Bible or one book. */
function matches(query: string, book?: number): number {
  const within = book === undefined ? '' : ` AND rowid BETWEEN ${book * 1_000_000} AND ${book * 1_000_000 + 999_999}`;
  const sql = `SELECT count(*) FROM verses_fts WHERE verses_fts MATCH '${query}'${within};`;
  return Number(execFileSync('sqlite3', ['-readonly', contentDatabase(), sql], { encoding: 'utf8' }).trim());
}
const PAGE = 50;

async function open() {
  const opened = await suite.open({ size: { width: 1100, height: 800 } });
  await opened.page.waitForSelector('.qw-v[data-v]:not(:empty)');
  return opened;
}

const screen = (page: Page) => page.getByRole('region', { name: 'Search Results' });
const hits = (page: Page) => screen(page).locator('.qw-chrome-verse-hit');
const count = (page: Page) => screen(page).locator('.qw-chrome-search-count').textContent();
const more = (page: Page) => screen(page).getByRole('button', { name: 'Show more' });

/** Presses Show more until it goes; answers how many pages were read. */
async function showAll(page: Page): Promise<number> {
  let pages = 1;
  while ((await more(page).count()) > 0) {
    const before = await hits(page).count();
    await more(page).click();
    await page.waitForFunction((n) => document.querySelectorAll('.qw-chrome-search-screen .qw-chrome-verse-hit').length > n, before);
    pages++;
  }
  return pages;
}

async function fromSheet(page: Page, words: string) {
  await page.keyboard.press('Control+f');
  await page.getByRole('combobox', { name: 'Search the text' }).fill(words);
  await page.getByRole('option', { name: /^See all \d+ matches$/ }).click();
  await page.locator('.qw-chrome-search-screen[data-search-state="results"]').waitFor();
}

describe('the full search', () => {
  it('opens the sheet’s words in Bible order and pages to the total; a book filter stops at its count; new words start in the whole Bible', async () => {
    // Words match by their beginnings; whole words only, as words.
    const [faith, lord, proverbs] = [matches('faith*'), matches('lord*'), matches('lord*', 20)];
    expect(Math.min(faith, proverbs)).toBeGreaterThan(PAGE);
    const { page, problems } = await open();
    await fromSheet(page, 'faith');
    expect(await screen(page).getByRole('searchbox', { name: 'Search the whole Bible' }).inputValue()).toBe('faith');
    expect(await screen(page).getByRole('radio', { name: 'Bible order' }).getAttribute('aria-checked')).toBe('true');
    expect(await count(page)).toBe(`${faith} verses`);
    expect(await hits(page).count()).toBe(PAGE);
    await expectAccessible(page, 'the search screen with its results');
    expect(await showAll(page)).toBe(Math.ceil(faith / PAGE));
    expect(await hits(page).count()).toBe(faith);
    // Bible order: the first hit is in Genesis.
    expect(Number(await hits(page).first().locator('[data-verse]').getAttribute('data-verse'))).toBeLessThan(2_000_000);

    const search = screen(page).getByRole('searchbox', { name: 'Search the whole Bible' });
    await search.fill('lord');
    await page.waitForFunction((line) => document.querySelector('.qw-chrome-search-count')?.textContent === line, `${lord} verses`);
    await screen(page).getByRole('radio', { name: `Proverbs (${proverbs})` }).click();
    await page.waitForFunction((line) => document.querySelector('.qw-chrome-search-count')?.textContent === line, `${proverbs} in Proverbs · ${lord} verses in all`);
    await expectAccessible(page, 'the search screen narrowed to a book');
    expect(await showAll(page)).toBe(Math.ceil(proverbs / PAGE));
    expect(await hits(page).count()).toBe(proverbs);
    await search.fill('lord god');
    await page.waitForFunction(() => /^\d+ verses$/.test(document.querySelector('.qw-chrome-search-count')?.textContent ?? ''));
    expect(await screen(page).getByRole('radio', { name: /^All \(/ }).getAttribute('aria-checked')).toBe('true');
    expect(await disallowedStyles(page)).toEqual([]);
    // The first of them, Genesis 2:4, prints the divine name in capitals, in the list and in the reader.
    const first = hits(page).first().locator('[data-verse]');
    expect(await first.getAttribute('data-verse')).toBe('1002004');
    expect(await first.locator('.qw-chrome-hit-text').textContent()).toContain('in the day that the LORD God made them.');
    await first.click();
    await page.waitForSelector('.qw-v[data-v="1002004"]:not(:empty)');
    const landed = await page.evaluate(() => [...document.querySelectorAll('.qw-v[data-v="1002004"]')].map((r) => r.textContent).join(''));
    expect(landed).toContain('in the day that the LORD God made them.');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('keeps the list when a page is refused, and narrows to whole words', async () => {
    const whole = matches('faith');
    expect(whole).toBeLessThan(matches('faith*'));
    const { page } = await open();
    await page.evaluate((forward) => {
      const w = window as unknown as Record<string, unknown> & { __OSTRANE_DOUBLE__: { responders: Record<string, unknown> } };
      const fwd = w[forward] as (n: string, a: string) => Promise<string>;
      w.__OSTRANE_DOUBLE__.responders.searchVerses = async (args: { offset: number }) => {
        if (args.offset > 0 && w.__refuse === true) throw new Error('');
        return (JSON.parse(await fwd('searchVerses', JSON.stringify(args))) as { value: unknown }).value;
      };
    }, ENGINE_FORWARD);
    await fromSheet(page, 'faith');
    await page.evaluate(() => ((window as unknown as Record<string, unknown>).__refuse = true));
    await more(page).click();
    await screen(page).getByText('The next verses could not be read — the core gave no reason', { exact: true }).waitFor();
    expect(await hits(page).count()).toBe(PAGE);
    expect(await more(page).count()).toBe(1);
    await expectAccessible(page, 'the search screen saying a page was refused');
    await screen(page).getByRole('switch', { name: 'Whole words only' }).check();
    await page.waitForFunction((line) => document.querySelector('.qw-chrome-search-count')?.textContent === line, `${whole} verses`);
    await screen(page).getByRole('searchbox', { name: 'Search the whole Bible' }).fill('faithx');
    await screen(page).getByText('No verses match “faithx”.', { exact: true }).waitFor();
    await screen(page).getByText('Every word must be in the verse, whole: turn off Whole words only, try fewer words, or put a phrase in “quotes”.', { exact: true }).waitFor();
    await expectAccessible(page, 'the search screen with nothing found');
    await page.close();
  });
});
