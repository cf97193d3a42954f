// axe-core over a chromium page: no violation of impact serious or critical may stand, other
// than the listed exceptions; colour contrast is checked in the page's theme and in the other.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';
import { AXE_SOURCE, axeRequest, blockingViolations, otherMode, runAxeInPage } from './axe-check.mjs';

async function loadAxe(page: Page): Promise<void> {
  const loaded = await page.evaluate(() => typeof (window as unknown as { axe?: unknown }).axe === 'object');
  // Evaluated by the driver, so the page's script policy does not apply to it.
  if (!loaded) await page.evaluate(AXE_SOURCE);
}

const frames = (page: Page) =>
  page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));

/** Runs axe over the page as it stands; fails naming every blocking violation and where it is. */
export async function expectAccessible(page: Page, where: string, options: { themes?: 'both' | 'current' } = {}): Promise<void> {
  await loadAxe(page);
  await frames(page);
  const runs = [await page.evaluate(runAxeInPage, axeRequest())];
  if ((options.themes ?? 'both') === 'both') {
    const was = await page.evaluate(() => document.documentElement.getAttribute('data-mode'));
    await page.evaluate((mode) => document.documentElement.setAttribute('data-mode', mode), otherMode(was));
    try {
      await frames(page);
      runs.push(await page.evaluate(runAxeInPage, axeRequest(['color-contrast'])));
    } finally {
      await page.evaluate((mode) => {
        if (mode === null) document.documentElement.removeAttribute('data-mode');
        else document.documentElement.setAttribute('data-mode', mode);
      }, was);
      await frames(page);
    }
  }
  expect(runs.flatMap((r) => blockingViolations(r)), `accessibility of ${where}`).toEqual([]);
}
