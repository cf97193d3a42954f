import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { installNativeDouble } from '../support/native-double.js';
import { launchChromium } from './chromium';
import { disallowedStyles } from './style-allowlist';

const baseUrl = inject('baseUrl');
let browser: { context: BrowserContext; close: () => Promise<void> };

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

// Collects what goes wrong on a page: policy violations, script errors and failed loads.
async function watch(page: Page) {
  const problems: string[] = [];
  const loaded: string[] = [];
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (e) =>
      console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('response', (r) => {
    const path = new URL(r.url()).pathname;
    loaded.push(path);
    if (r.status() >= 400 && path !== '/favicon.ico') problems.push(`${r.status()} ${path}`);
  });
  return { problems, loaded };
}

describe('the main page', () => {
  it('mounts under the production policy and loads the event module lazily inside the shell', async () => {
    const page = await browser.context.newPage();
    const seen = await watch(page);
    await page.addInitScript({ content: `(${installNativeDouble.toString()})(window, { label: 'main', responders: { getBooks: [] } });` });
    await page.goto(`${baseUrl}/index.html`);
    await page.waitForSelector('#root > .qw-chrome');
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => /event-source-[\w-]+\.js$/.test(e.name)));
    // The served page carries no style of its own; the live page only allowed custom properties.
    const served = await (await fetch(`${baseUrl}/index.html`)).text();
    expect(served).not.toMatch(/\sstyle\s*=|<style/i);
    expect(await disallowedStyles(page)).toEqual([]);
    expect(await page.evaluate(() => [document.documentElement.className, document.body.className, document.title])).toEqual([
      'zvo',
      'zvo',
      'Ostrane Bible',
    ]);
    expect(seen.problems).toEqual([]);
    await page.close();
  });

  it('does not load the event module outside the shell', async () => {
    const page = await browser.context.newPage();
    const seen = await watch(page);
    await page.goto(`${baseUrl}/index.html`);
    await page.waitForSelector('#root > .qw-chrome');
    await page.waitForLoadState('networkidle');
    expect(seen.loaded.some((p) => p.includes('event-source'))).toBe(false);
    expect(seen.problems).toEqual([]);
    await page.close();
  });
});

describe('the refusal page', () => {
  it.each([
    ['a sentence with a path, markup and line breaks', 'Cannot read <data>/bsb.sqlite: "bad"\nline two', 'Cannot read <data>/bsb.sqlite: "bad"\nline two'],
    ['no sentence', undefined, 'The application did not record why. This is a defect; please report it.'],
    ['an empty sentence', '', 'The application did not record why. This is a defect; please report it.'],
  ])('shows %s as plain text', async (_, sentence, shown) => {
    const page = await browser.context.newPage();
    const seen = await watch(page);
    if (sentence !== undefined) {
      await page.addInitScript({ content: `window.__OSTRANE_REFUSAL__ = ${JSON.stringify(sentence)};` });
    }
    await page.goto(`${baseUrl}/refusal.html`);
    await page.waitForFunction(() => document.getElementById('sentence')?.textContent !== '');
    expect(await page.$eval('#sentence', (el) => [el.textContent, el.children.length])).toEqual([shown, 0]);
    expect(await page.title()).toBe('Ostrane Bible App');
    expect(seen.problems).toEqual([]);
    await page.close();
  });
});
