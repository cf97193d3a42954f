// The bars with the keyboard alone, over the whole application: the app bar's controls come before
// the text in the order they stand, each control that opens a dialog opens with Enter, and Escape
// puts the dialog away and gives the focus back to that control.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { studySuite } from './study-support';

const suite = studySuite();

const focusName = (page: Page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    if (a === null || a === document.body) return 'the page';
    return a.getAttribute('aria-label') ?? a.textContent?.trim().slice(0, 40) ?? a.tagName;
  });

// Shift+Tab from the reader's text, where the focus is at the start, through the controls before it.
async function backwardsFromText(page: Page, count: number): Promise<string[]> {
  await page.waitForFunction(() => document.activeElement?.classList.contains('qw-scroll') === true);
  const names: string[] = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press('Shift+Tab');
    names.push(await focusName(page));
  }
  return names;
}

const BAR_1024 = ['Books & Chapters (Ctrl+B)', 'Topics', 'Search (Ctrl+F)', 'Library (Ctrl+Shift+D)', 'Switch to dark mode', 'Help (F1)', 'Settings (Ctrl+,)', 'Command palette (Ctrl+K)'];
const BAR_480 = ['Books & Chapters (Ctrl+B)', 'Text size and layout', 'More'];

// From the text back to `control` in the bar, opens its dialog with Enter (checking, where asked,
// that the dialog took the keyboard) and puts it away with Escape: the keyboard is back on `control`.
async function openAndPutAway(page: Page, bar: readonly string[], control: string, dialog: string, dialogTakesFocus: boolean): Promise<void> {
  await backwardsFromText(page, bar.length - bar.indexOf(control));
  expect(await focusName(page)).toBe(control);
  await page.keyboard.press('Enter');
  await page.getByRole('dialog', { name: dialog }).waitFor();
  if (dialogTakesFocus) expect(await page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null)).toBe(true);
  await page.keyboard.press('Escape');
  await page.getByRole('dialog', { name: dialog }).waitFor({ state: 'detached' });
  await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, control, { timeout: 5000 }).catch(() => undefined);
  expect(await focusName(page)).toBe(control);
}

describe('the bars with the keyboard alone', () => {
  it.each([
    { width: 1024, bar: BAR_1024 },
    { width: 480, bar: BAR_480 },
  ])('at $width px, the app bar comes before the text in its own order', async ({ width, bar }) => {
    const { page, problems } = await suite.open();
    await page.setViewportSize({ width, height: 760 });
    expect(await backwardsFromText(page, bar.length)).toEqual([...bar].reverse());
    expect(problems).toEqual([]);
    await page.close();
  });

  it.each([
    { width: 1024, control: 'Books & Chapters (Ctrl+B)', dialog: 'Books and chapters' },
    { width: 1024, control: 'Search (Ctrl+F)', dialog: 'Search' },
    { width: 1024, control: 'Library (Ctrl+Shift+D)', dialog: 'Library' },
    { width: 1024, control: 'Help (F1)', dialog: 'Help' },
    { width: 1024, control: 'Settings (Ctrl+,)', dialog: 'Settings' },
    { width: 1024, control: 'Command palette (Ctrl+K)', dialog: 'Command palette' },
    { width: 480, control: 'Books & Chapters (Ctrl+B)', dialog: 'Books and chapters' },
  ])('at $width px, $control opens with Enter, and Escape gives the focus back to it', async ({ width, control, dialog }) => {
    const { page, problems } = await suite.open();
    await page.setViewportSize({ width, height: 760 });
    await openAndPutAway(page, width === 480 ? BAR_480 : BAR_1024, control, dialog, true);
    expect(problems).toEqual([]);
    await page.close();
  });

  it.each([
    { control: 'Search (Ctrl+F)', dialog: 'Search' },
    { control: 'Library (Ctrl+Shift+D)', dialog: 'Library' },
  ])('gives the focus back to $control when its dialog\'s code arrived late, as on a loaded machine', async ({ control, dialog }) => {
    // Every script but the page's first arrives a while after it is asked for.
    const late = async (page: Page) => {
      await page.route(/\/assets\/(?!index-)[^/]+\.js$/, async (route) => {
        await new Promise((r) => setTimeout(r, 1500));
        await route.continue();
      });
    };
    const { page, problems } = await suite.open({}, late);
    await page.setViewportSize({ width: 1024, height: 760 });
    await openAndPutAway(page, BAR_1024, control, dialog, false);
    expect(problems).toEqual([]);
    await page.close();
  });
});
