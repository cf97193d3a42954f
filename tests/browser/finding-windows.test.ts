// The main page and the topics page in one browser context, sharing local storage as the two
// windows do, each answered by the real engine; the engine's events go to the main page.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { expectAccessible } from './axe';
import { engineSuite } from './engine-suite';

const suite = engineSuite();

async function topicsPage(initScript?: string) {
  const { page } = await suite.open({
    label: 'topics',
    store: {},
    path: '/index.html?view=topics',
    size: { width: 600, height: 800 },
    initScripts: initScript !== undefined ? [initScript] : [],
  });
  await page.locator('.qw-topicsw .qw-chrome-topic-index').waitFor();
  return page;
}

async function mainPage() {
  // Opened last, so the engine's events reach this page.
  const { page } = await suite.open({ size: { width: 1100, height: 800 }, responders: { openWindow: 'topics' } });
  await page.waitForSelector('.qw-v[data-v]:not(:empty)');
  return page;
}

// Keeps every follow the topics page writes: the main page takes the stored one away on arrival.
const RECORD_FOLLOWS = `window.__follows = [];
const setItem = Storage.prototype.setItem;
Storage.prototype.setItem = function (key, value) {
  if (key === 'ostrane.topics.follow') window.__follows.push(value);
  return setItem.call(this, key, value);
};`;

const ticks = (page: Page) => page.locator('.qw-topicsw').getByRole('img', { name: 'Visited' }).count();

describe('the topics window beside the main window', () => {
  it('opens a topic picked in the main sheet, jumps the main page from a citation and ticks it; after a new main start it opens on the index with no ticks', async () => {
    const topics = await topicsPage(RECORD_FOLLOWS);
    const main = await mainPage();
    await main.keyboard.press('Control+f');
    await main.getByRole('combobox', { name: 'Search the text' }).fill('faith');
    await main.getByRole('group', { name: 'Topics' }).getByRole('option', { name: 'Faith', exact: true }).click();
    expect(await main.getByRole('dialog', { name: 'Search' }).count()).toBe(0);
    // The main window stays on the reader: the topic goes to the other window.
    expect(await main.locator('.qw-chrome-topics').count()).toBe(0);
    await topics.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();

    const item = topics.locator('.qw-topicsw-item[data-topic-key]').first();
    const link = item.locator('.qw-topicsw-link').first();
    const bar = () => main.evaluate(() => document.querySelector('.qw-chrome-appbar')?.textContent ?? '');
    const before = await bar();
    await link.click();
    await item.getByRole('img', { name: 'Visited' }).waitFor();
    const follow = await topics.evaluate(() => (window as unknown as { __follows: string[] }).__follows[0] ?? null);
    expect(JSON.parse(follow!)).toMatchObject({ citation: await item.getAttribute('data-topic-key') });
    // The engine's goToVerse reaches the main page, which jumps there.
    await main.waitForFunction((b) => (document.querySelector('.qw-chrome-appbar')?.textContent ?? '') !== b, before);
    const verseId = (JSON.parse(follow!) as { verseId: number }).verseId;
    await main.waitForSelector(`.qw-v[data-v="${verseId}"]:not(:empty)`);
    // The way back to the topics window, with Next: the next citation is ticked in the topics page.
    const second = topics.locator('.qw-topicsw-item[data-topic-key]').nth(1);
    const secondText = (await second.locator('.qw-topicsw-cite').textContent())!;
    const way = main.getByRole('group', { name: 'Way back' });
    await way.getByRole('button', { name: '← Back to Faith' }).waitFor();
    await way.getByRole('button', { name: `Next citation, ${secondText}` }).click();
    await second.getByRole('img', { name: 'Visited' }).waitFor();

    // A new start of the main window: the topics window reopens on the index, with no ticks.
    const again = await mainPage();
    await topics.reload();
    await topics.getByRole('radiogroup', { name: 'Topics A to Z' }).waitFor();
    expect(await topics.getByRole('heading', { level: 3 }).count()).toBe(0);
    await topics.getByRole('searchbox', { name: 'Search topics' }).fill('faith');
    await topics.getByRole('button', { name: 'Faith', exact: true }).click();
    await topics.locator('.qw-topicsw-item[data-topic-key]').first().waitFor();
    expect(await ticks(topics)).toBe(0);
    await Promise.all([topics.close(), main.close(), again.close()]);
  });

  it('keeps a working index over a storage whose writes throw', async () => {
    const topics = await topicsPage('localStorage.clear(); Storage.prototype.setItem = function () { throw new Error("quota"); };');
    await topics.getByRole('radiogroup', { name: 'Topics A to Z' }).waitFor();
    await expectAccessible(topics, 'the topics window’s index');
    await topics.getByRole('searchbox', { name: 'Search topics' }).fill('faith');
    await topics.getByRole('button', { name: 'Faith', exact: true }).click();
    await topics.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();
    await expectAccessible(topics, 'a topic in the topics window');
    const item = topics.locator('.qw-topicsw-item[data-topic-key]').first();
    await item.locator('.qw-topicsw-link').first().click();
    await item.getByRole('img', { name: 'Visited' }).waitFor();
    await topics.close();
  });

  it('notes the place a while after the page scrolls, and a reopened window comes back to it unmarked', async () => {
    const topics = await topicsPage();
    await topics.getByRole('searchbox', { name: 'Search topics' }).fill('faith');
    await topics.locator('.qw-topicsw').getByRole('button', { name: 'Faith', exact: true }).click();
    await topics.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();
    const items = topics.locator('.qw-topicsw-item[data-topic-key]');
    const deep = items.nth(Math.floor((await items.count()) / 3));
    const key = (await deep.getAttribute('data-topic-key'))!;
    // Scrolled so that this citation is the first one below the panel's top.
    await deep.evaluate((el) => {
      const box = el.closest<HTMLElement>('.qw-chrome-topic-index')!;
      box.scrollTop += el.getBoundingClientRect().top - box.getBoundingClientRect().top - 2;
    });
    const top = (k: string) => topics.evaluate((key) => document.querySelector(`[data-topic-key="${key}"]`)!.getBoundingClientRect().top, k);
    const before = await top(key);
    const panelTop = await topics.evaluate(() => document.querySelector('.qw-topicsw .qw-chrome-topic-index')!.getBoundingClientRect().top);
    expect(Math.abs(before - panelTop - 2)).toBeLessThanOrEqual(1);
    await topics.waitForFunction((k) => {
      try {
        return (JSON.parse(localStorage.getItem('ostrane.topics.session') ?? 'null') as { place?: { citation?: string } } | null)?.place?.citation === k;
      } catch {
        return false;
      }
    }, key);
    await topics.reload();
    await topics.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();
    await topics.waitForFunction(
      ([k, b]) => {
        const el = document.querySelector(`[data-topic-key="${k}"]`);
        return el !== null && Math.abs(el.getBoundingClientRect().top - Number(b)) <= 3;
      },
      [key, String(before)] as const,
    );
    // A place merely scrolled to is restored but not marked.
    expect(await topics.locator('[data-followed="true"]').count()).toBe(0);
    await topics.close();
  });

  it('gives the way back to the topics window even when the main window was on another view', async () => {
    const topics = await topicsPage();
    const main = await mainPage();
    await main.keyboard.press('Control+f');
    const field = main.getByRole('combobox', { name: 'Search the text' });
    await field.fill('faith');
    await main.getByRole('group', { name: 'Topics' }).getByRole('option', { name: 'Faith', exact: true }).click();
    await topics.getByRole('heading', { level: 3, name: 'Faith' }).waitFor();
    // Then the main window goes on to the full search screen.
    await main.keyboard.press('Control+f');
    await field.fill('love');
    await main.getByRole('option', { name: /^See all \d+ matches$/ }).click();
    await main.waitForSelector('[data-view="search"]');
    const item = topics.locator('.qw-topicsw-item[data-topic-key]').first();
    await item.locator('.qw-topicsw-link').first().click();
    await item.getByRole('img', { name: 'Visited' }).waitFor();
    await main.waitForSelector('[data-view="reader"]');
    const way = main.getByRole('group', { name: 'Way back' });
    await way.getByRole('button', { name: '← Back to Faith' }).waitFor();
    expect(await way.getByRole('button', { name: /^Next citation, / }).count()).toBe(1);
    expect(await main.getByRole('group', { name: 'Way back' }).count()).toBe(1);
    await Promise.all([topics.close(), main.close()]);
  });
});
