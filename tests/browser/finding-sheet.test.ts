// The search sheet in the built bundle, its engine commands answered by the real engine over the
// built content; a few answers are held back in the page to force an order.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ENGINE_FORWARD } from '../support/engine';
import { expectAccessible } from './axe';
import { engineSuite } from './engine-suite';
import { disallowedStyles } from './style-allowlist';

const suite = engineSuite();

async function open(width = 1100) {
  const opened = await suite.open({ size: { width, height: 800 }, consoleErrors: true });
  await opened.page.waitForSelector('.qw-v[data-v]:not(:empty)');
  return opened;
}

/**
 * Holds back the engine's answers to one command: words listed in `delays` wait that many ms;
 * `gate` words wait until window.__release(words) is called.
 */
async function holdBack(page: Page, command: string, delays: Record<string, number>, gate: string[] = []) {
  await page.evaluate(
    ({ command, delays, gate, forward }) => {
      const w = window as unknown as Record<string, unknown> & { __OSTRANE_DOUBLE__: { responders: Record<string, unknown> } };
      const fwd = w[forward] as (n: string, a: string) => Promise<string>;
      const gates = (w.__gates ??= new Map<string, () => void>()) as Map<string, () => void>;
      w.__release = (q: string) => gates.get(q)?.();
      w.__OSTRANE_DOUBLE__.responders[command] = async (args: { q: string }) => {
        if (gate.includes(args.q)) await new Promise<void>((r) => gates.set(args.q, r));
        const ms = delays[args.q] ?? 0;
        if (ms > 0) await new Promise((r) => setTimeout(r, ms));
        const reply = JSON.parse(await fwd(command, JSON.stringify(args))) as { ok: boolean; value?: unknown; error?: string };
        // Answered: the page hears it through promise jobs alone, before any later task.
        ((w.__answered ??= []) as string[]).push(args.q);
        if (!reply.ok) throw new Error(reply.error);
        return reply.value;
      };
    },
    { command, delays, gate, forward: ENGINE_FORWARD },
  );
}

const sheet = (page: Page) => page.getByRole('dialog', { name: 'Search' });
const field = (page: Page) => page.getByRole('combobox', { name: 'Search the text' });
// A list box while it holds rows, the status of its one sentence otherwise.
const list = (page: Page) => page.locator('#qw-chrome-search-list[aria-label="Search results"]');
const state = (page: Page) => list(page).getAttribute('data-study-state');
const waitState = (page: Page, s: string) => page.waitForSelector(`#qw-chrome-search-list[data-study-state="${s}"]`);

async function openSheet(page: Page, words = '') {
  await page.keyboard.press('Control+f');
  await field(page).waitFor();
  if (words !== '') await field(page).fill(words);
}

describe('the search sheet', () => {
  it('names a chapter by the engine, lands on its first verse with Return, and the way back reopens it on the same words', async () => {
    const { page, problems } = await open();
    await openSheet(page, 'John 3');
    await page.getByRole('option', { name: 'Go to John 3', exact: true }).waitFor();
    expect(await list(page).getByRole('group', { name: 'Reference' }).getByRole('option').count()).toBe(1);
    await expectAccessible(page, 'the search sheet on a reference');
    await page.keyboard.press('Enter');
    await sheet(page).waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelector('.qw-chrome-appbar')?.textContent?.includes('John 3:1') === true);
    await page.getByRole('group', { name: 'Way back' }).getByRole('button', { name: '← Back to Search' }).waitFor();
    await expectAccessible(page, 'the way back to search');
    await page.getByRole('group', { name: 'Way back' }).getByRole('button', { name: '← Back to Search' }).click();
    await field(page).waitFor();
    expect(await field(page).inputValue()).toBe('John 3');
    expect(await disallowedStyles(page)).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it.each<[string, string, string, string]>([
    ['a verse past the chapter’s end', 'John 3:40', 'Go to John 3:36 — the chapter is shorter, so this opens its last verse', 'John 3:36'],
    ['a misspelt book', 'Jhon 3:16', 'Did you mean John 3:16?', 'John 3:16'],
  ])('shows the reference row for %s and Return lands there', async (_, words, row, landing) => {
    const { page, problems } = await open();
    await openSheet(page, words);
    await page.getByRole('option', { name: row, exact: true }).waitFor();
    await expectAccessible(page, `the search sheet on ${words}`);
    await page.keyboard.press('Enter');
    await sheet(page).waitFor({ state: 'detached' });
    await page.waitForFunction((at) => document.querySelector('.qw-chrome-appbar')?.textContent?.includes(at) === true, landing);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('shows only the invalid line for a chapter that is not there, in the plural', async () => {
    const { page } = await open();
    await openSheet(page, 'Jude 2:1');
    await waitState(page, 'results').catch(() => waitState(page, 'empty'));
    await page.getByText('“Jude 2:1” is not a place in the text: Jude has 1 chapters.', { exact: true }).waitFor();
    await expectAccessible(page, 'the search sheet saying a place is not in the text');
    expect(await list(page).getByRole('group', { name: 'Reference' }).count()).toBe(0);
    await page.close();
  });

  it('counts topics only once the wide answer has come, with the exact name first', async () => {
    const { page } = await open();
    await holdBack(page, 'searchTopics', {}, ['faith']);
    await openSheet(page, 'faith');
    const heading = list(page).getByRole('group', { name: 'Topics' }).locator('.qw-chrome-search-heading');
    await heading.waitFor();
    expect(await heading.textContent()).toBe('Topics');
    await page.evaluate(() => (window as unknown as { __release: (q: string) => void }).__release('faith'));
    await page.waitForFunction(() => /^Topics \d+\+?$/.test(document.querySelector('.qw-chrome-search-heading')?.textContent ?? '') && document.querySelector('[aria-label="Topics"] .qw-chrome-search-n') !== null);
    const rows = list(page).getByRole('group', { name: 'Topics' }).locator('.qw-chrome-search-topic, [role="option"]');
    expect(await rows.first().textContent()).toBe('Faith');
    await expectAccessible(page, 'the search sheet with topics, books and verses');
    await page.close();
  });

  it('moves through the rows with wrapping arrows; Home and End only once a row is active', async () => {
    const { page } = await open();
    await openSheet(page, 'love');
    await waitState(page, 'results');
    await page.getByRole('option').first().waitFor();
    const active = () => page.evaluate(() => {
      const id = document.activeElement?.getAttribute('aria-activedescendant');
      return id === null || id === undefined ? null : document.getElementById(id)?.id ?? 'missing';
    });
    const n = await page.getByRole('option').count();
    expect(await active()).toBeNull();
    await page.keyboard.press('End');
    expect(await active()).toBeNull();
    await page.keyboard.press('ArrowUp');
    expect(await active()).toBe(`qw-chrome-search-opt-${n - 1}`);
    await page.keyboard.press('ArrowDown');
    expect(await active()).toBe('qw-chrome-search-opt-0');
    await page.keyboard.press('End');
    expect(await active()).toBe(`qw-chrome-search-opt-${n - 1}`);
    await page.keyboard.press('Home');
    expect(await active()).toBe('qw-chrome-search-opt-0');
    expect(await page.locator('[aria-selected="true"]').count()).toBe(1);
    await page.keyboard.type('x');
    expect(await active()).toBeNull();
    await field(page).fill('qqzzxx');
    await waitState(page, 'empty');
    await expectAccessible(page, 'the search sheet with nothing found');
    await page.close();
  });

  it('never lets an older answer replace a newer one', async () => {
    const { page } = await open();
    await holdBack(page, 'quickSearch', {}, ['lov']);
    await openSheet(page);
    await waitState(page, 'idle');
    await expectAccessible(page, 'the search sheet before any words');
    await page.keyboard.type('lov');
    await page.keyboard.type('e');
    await waitState(page, 'results');
    const first = await list(page).locator('.qw-chrome-hit-text').first().textContent();
    // Released only once the fresh answer has painted; then the held one arrives and a frame passes.
    await page.evaluate(() => (window as unknown as { __release: (q: string) => void }).__release('lov'));
    await page.waitForFunction(() => ((window as unknown as { __answered?: string[] }).__answered ?? []).includes('lov'));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await field(page).inputValue()).toBe('love');
    expect(await state(page)).toBe('results');
    expect(await list(page).locator('.qw-chrome-hit-text').first().textContent()).toBe(first);
    await page.close();
  });

  it('waits on Return for the answer to the words in the field, then lands there', async () => {
    const { page, problems } = await open();
    await holdBack(page, 'quickSearch', { 'John 3:16': 400 });
    await openSheet(page);
    await page.keyboard.type('John 3:16');
    await page.keyboard.press('Enter');
    await sheet(page).waitFor({ state: 'detached' });
    await page.waitForFunction(() => document.querySelector('.qw-chrome-appbar')?.textContent?.includes('John 3:16') === true);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('shows markup in hits literally and says a refusal in place', async () => {
    const { page } = await open();
    const hostile = '<img src=x onerror="window.__pwned=1"><b>love</b>';
    await page.evaluate((text) => {
      const d = (window as unknown as { __OSTRANE_DOUBLE__: { responders: Record<string, unknown> } }).__OSTRANE_DOUBLE__;
      d.responders.quickSearch = (args: { q: string }) => {
        if (args.q === 'boom') throw new Error('the index is busy');
        return { reference: null, suggestion: null, books: [], topics: [{ topicId: 1, path: '<i>Love</i>' }], verses: [{ verseId: 43003016, text, ranges: [{ startOffset: text.indexOf('love'), endOffset: text.indexOf('love') + 4 }] }], verseTotal: 1, notes: [{ noteId: 'n', verseId: 43003016, excerpt: '<script>x</script>', matchStart: 0, matchEnd: 1 }] };
      };
      d.responders.searchTopics = [];
    }, hostile);
    await openSheet(page, 'love');
    await waitState(page, 'results');
    expect(await list(page).locator('.qw-chrome-hit-text').textContent()).toBe(hostile);
    expect(await list(page).locator('.qw-chrome-hit-text .qw-chrome-hit-match').textContent()).toBe('love');
    expect(await list(page).locator('img, b, i, script').count()).toBe(0);
    await page.getByText('<script>x</script>', { exact: true }).waitFor();
    await page.getByText('<i>Love</i>', { exact: true }).waitFor();
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    await field(page).fill('boom');
    await waitState(page, 'refused');
    await page.getByText('Search could not run — the index is busy', { exact: true }).waitFor();
    await expectAccessible(page, 'the search sheet saying search could not run');
    await page.close();
  });
});
