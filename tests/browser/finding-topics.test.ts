// The topical index in the built bundle over the real engine: the in-window view in one column,
// following a citation and coming back, a subtopic and Back, and hostile text.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { expectAccessible } from './axe';
import { engineSuite } from './engine-suite';
import { disallowedStyles } from './style-allowlist';

const suite = engineSuite();

async function open(width = 500) {
  const opened = await suite.open({ size: { width, height: 800 } });
  await opened.page.waitForSelector('.qw-v[data-v]:not(:empty)');
  return opened;
}

const panel = (page: Page) => page.locator('.qw-chrome-topic-index');
const topOf = (page: Page, key: string) => page.evaluate((k) => document.querySelector(`[data-topic-key="${k}"]`)!.getBoundingClientRect().top, key);

async function openFaith(page: Page) {
  await page.keyboard.press('Control+2');
  await page.getByRole('searchbox', { name: 'Search topics' }).fill('faith');
  await panel(page).getByRole('button', { name: 'Faith', exact: true }).click();
  await page.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();
}

describe('the in-window topics view', () => {
  it('follows a citation deep in a long topic and comes back to the same words and open verses, the citation in view and marked', async () => {
    const { page, problems } = await open();
    await openFaith(page);
    const items = panel(page).locator('.qw-topicsw-item[data-topic-key]');
    await items.first().waitFor();
    const n = await items.count();
    expect(n).toBeGreaterThan(10);
    const deep = items.nth(Math.floor((n * 2) / 3));
    const key = (await deep.getAttribute('data-topic-key'))!;
    // Open verses above the citation too: were they read again on return, the citation would move.
    const above = items.nth(Math.floor((n * 2) / 3) - 2);
    await above.getByRole('button', { name: /^Show the verse text of / }).click();
    await deep.getByRole('button', { name: /^Show the verse text of / }).click();
    await deep.locator('.qw-topicsw-peek-text p').filter({ hasNotText: 'Loading…' }).first().waitFor();
    await above.locator('.qw-topicsw-peek-text p').filter({ hasNotText: 'Loading…' }).first().waitFor();
    // Placed 200 px below the panel's top, clear of the trail bar, so the click itself scrolls nothing.
    await deep.evaluate((el) => {
      const box = el.closest<HTMLElement>('.qw-chrome-topic-index')!;
      box.scrollTop += el.getBoundingClientRect().top - box.getBoundingClientRect().top - 200;
    });
    const before = await topOf(page, key);
    await deep.locator('.qw-topicsw-link').first().click();
    await page.locator('.qw-chrome-topics').waitFor({ state: 'detached' });
    await page.getByRole('group', { name: 'Way back' }).getByRole('button', { name: '← Back to Faith' }).click();
    await page.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();
    expect(await page.getByRole('searchbox', { name: 'Search topics' }).inputValue()).toBe('faith');
    const back = panel(page).locator(`[data-topic-key="${key}"]`);
    await back.locator('.qw-topicsw-peek-text p').filter({ hasNotText: 'Loading…' }).first().waitFor();
    await page.waitForSelector(`[data-topic-key="${key}"][data-followed="true"]`);
    expect(await back.getByRole('img', { name: 'Visited' }).count()).toBe(1);
    // The mark outlasts the hold: once it is gone the page is free, and the citation still stands where it stood.
    await page.waitForSelector(`[data-topic-key="${key}"]:not([data-followed])`);
    expect(Math.abs((await topOf(page, key)) - before)).toBeLessThanOrEqual(3);
    expect(await disallowedStyles(page)).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('offers Next beside the way back, which moves on to the following citation and ticks it', async () => {
    const { page } = await open();
    await openFaith(page);
    const items = panel(page).locator('.qw-topicsw-item[data-topic-key]');
    await items.nth(1).waitFor();
    await expectAccessible(page, 'a topic page');
    const [first, second] = [(await items.nth(0).getAttribute('data-topic-key'))!, (await items.nth(1).getAttribute('data-topic-key'))!];
    const secondText = (await items.nth(1).locator('.qw-topicsw-cite').textContent())!;
    await items.nth(0).locator('.qw-topicsw-link').first().click();
    const way = page.getByRole('group', { name: 'Way back' });
    await way.getByRole('button', { name: `Next citation, ${secondText}` }).waitFor();
    await expectAccessible(page, 'the reader with the way back to a topic');
    await way.getByRole('button', { name: `Next citation, ${secondText}` }).click();
    await way.getByRole('button', { name: '← Back to Faith' }).click();
    await page.waitForSelector(`[data-topic-key="${second}"][data-followed="true"]`);
    expect(await panel(page).locator(`[data-topic-key="${first}"] [aria-label="Visited"], [data-topic-key="${second}"] [aria-label="Visited"]`).count()).toBe(2);
    await page.close();
  });

  it('names the page in the trail only once its heading has scrolled up out of view', async () => {
    const { page } = await open();
    await openFaith(page);
    const trail = page.getByRole('navigation', { name: 'Topic trail' });
    const name = trail.locator('[aria-current="page"]');
    await panel(page).locator('.qw-topicsw-item[data-topic-key]').nth(10).waitFor();
    expect(await name.count()).toBe(0);
    const scrollTo = (top: number) => panel(page).evaluate((el, t) => el.scrollTo({ top: t }), top);
    await scrollTo(600);
    await name.filter({ hasText: /^› Faith$/ }).waitFor();
    await scrollTo(0);
    await name.waitFor({ state: 'detached' });
    await page.close();
  });

  it('opens a subtopic from its heading, and Back returns to that heading with the parent’s open verses', async () => {
    const { page } = await open();
    await openFaith(page);
    const first = panel(page).locator('.qw-topicsw-item[data-topic-key]').first();
    const openKey = (await first.getAttribute('data-topic-key'))!;
    await first.getByRole('button', { name: /^Show the verse text of / }).click();
    await first.locator('.qw-topicsw-peek-text p').filter({ hasNotText: 'Loading…' }).first().waitFor();
    await expectAccessible(page, 'a topic with a citation’s verses shown');
    const heading = panel(page).locator('.qw-topicsw-subhead').nth(6);
    const hKey = (await heading.getAttribute('data-topic-key'))!;
    const name = (await heading.textContent())!;
    await heading.scrollIntoViewIfNeeded();
    const before = await topOf(page, hKey);
    await heading.getByRole('button').click();
    await page.getByRole('heading', { level: 3, name }).waitFor();
    await panel(page).getByRole('button', { name: '← Back', exact: true }).click();
    await page.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();
    await page.waitForSelector(`[data-topic-key="${hKey}"][data-followed="true"]`);
    expect(Math.abs((await topOf(page, hKey)) - before)).toBeLessThanOrEqual(2);
    expect(await panel(page).locator(`[data-topic-key="${openKey}"] [aria-expanded="true"]`).count()).toBe(1);
    await page.close();
  });

  it('reads all only near the page, and verses let go far above keep their height', async () => {
    const { page, problems } = await open();
    await page.keyboard.press('Control+2');
    await page.getByRole('searchbox', { name: 'Search topics' }).fill('god');
    await panel(page).getByRole('button', { name: 'God', exact: true }).click();
    await page.getByRole('heading', { level: 3, name: 'God' }).waitFor();
    const links = await panel(page).locator('.qw-topicsw-link').count();
    await panel(page).getByRole('button', { name: 'Read all' }).click();
    expect(await panel(page).getByRole('button', { name: 'Read all' }).getAttribute('aria-pressed')).toBe('true');
    await panel(page).locator('.qw-topicsw-peek-text p').filter({ hasNotText: 'Loading…' }).first().waitFor();
    const reads = await page.evaluate(() => (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string }[] } }).__OSTRANE_DOUBLE__.calls.filter((c) => c.name === 'getPassage').length);
    expect(reads).toBeGreaterThan(0);
    expect(reads).toBeLessThan(links / 2);
    // Far down the page, the verses far above are let go but hold their room.
    for (let i = 0; i < 8; i++) {
      await page.evaluate(() => (document.querySelector('.qw-chrome-topic-index')!.scrollTop += 900));
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    }
    await page.waitForSelector('.qw-topicsw-peek-text[data-hold="true"]:empty', { state: 'attached' });
    expect(await disallowedStyles(page)).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('shows topic paths and citations holding markup literally, and a refused passage in place', async () => {
    const { page } = await open();
    await page.evaluate(() => {
      const d = (window as unknown as { __OSTRANE_DOUBLE__: { responders: Record<string, unknown> } }).__OSTRANE_DOUBLE__;
      const topic = { id: 1, path: '<b>Bold</b>', name: '<b>Bold</b>', depth: 0, entries: [{ refText: '<i>Joh</i> 3:16', targets: [{ label: '3:16', startVerseId: 43003016, endVerseId: 43003016 }] }], children: [] };
      d.responders.searchTopics = [{ topicId: 1, path: '<b>Bold</b>' }];
      d.responders.getTopic = topic;
      d.responders.listTopicSections = [{ topicId: 1, path: topic.path, entries: topic.entries }];
      d.responders.getPassage = () => {
        throw new Error('no');
      };
    });
    await page.keyboard.press('Control+2');
    await page.getByRole('searchbox', { name: 'Search topics' }).fill('bold');
    await panel(page).getByRole('button', { name: '<b>Bold</b>' }).click();
    await page.getByRole('heading', { level: 3, name: '<b>Bold</b>' }).waitFor();
    expect(await panel(page).locator('.qw-topicsw-cite').textContent()).toBe('<i>Joh</i> 3:16');
    expect(await panel(page).locator('b, i').count()).toBe(0);
    await panel(page).getByRole('button', { name: 'Show the verse text of <i>Joh</i> 3:16' }).click();
    await panel(page).getByText('The verse text could not be read.', { exact: true }).waitFor();
    expect(await panel(page).locator('.qw-topicsw-link').count()).toBe(1);
    await page.close();
  });
});
