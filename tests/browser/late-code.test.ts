// Code the first chapter does not need arrives later, and on a loaded machine a press can come
// first. Each case holds one chunk back until the test lets it go, makes the press while it is
// held, and checks that the press does its work once the code is there: nothing lost, no second
// press needed.
import type { Page, Route } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { expectAccessible } from './axe';
import { engineSuite } from './engine-suite';

const suite = engineSuite();

/** Holds every script whose name starts with `chunk` until the answer's release is called. */
async function holdChunk(page: Page, chunk: string) {
  let release!: () => void;
  const released = new Promise<void>((r) => (release = r));
  let asked = 0;
  await page.route(new RegExp(`/assets/${chunk}-[^/]+\\.js$`), async (route: Route) => {
    asked++;
    await released;
    await route.continue();
  });
  return { release, asked: () => asked };
}

async function openHolding(chunk: string, width = 1100) {
  const { page, problems } = await suite.open({ size: { width, height: 800 }, consoleErrors: true });
  const held = await holdChunk(page, chunk);
  await page.waitForSelector('.qw-v[data-v]:not(:empty)');
  await page.waitForFunction(() => document.activeElement?.classList.contains('qw-scroll') === true);
  return { page, problems, held };
}

const reference = (page: Page) => page.locator('.qw-chrome-nav-text').innerText();
const searchField = (page: Page) => page.getByRole('combobox', { name: 'Search the text' });

/** Goes to a chapter through the search sheet's reference row, and waits for the reader to show it. */
async function goBySearch(page: Page, chapter: string) {
  await page.keyboard.press('Control+f');
  await searchField(page).fill(chapter);
  await page.getByRole('option', { name: `Go to ${chapter}`, exact: true }).waitFor();
  await page.keyboard.press('Enter');
  await page.waitForFunction((want) => document.querySelector('.qw-chrome-nav-text')?.textContent?.startsWith(want) === true, `${chapter}:`);
}

describe('a press made before its code arrived', () => {
  it('in the palette: the typing, the moves and Enter run the chosen row once the list comes', async () => {
    const { page, problems, held } = await openHolding('PaletteDialog');
    const before = await reference(page);
    const [, book, chapter] = /^(.*) (\d+)(?::\d+)?$/.exec(before) ?? [];
    expect(book).toBeDefined();
    await page.keyboard.press('Control+K');
    const dialog = page.getByRole('dialog', { name: 'Command palette' });
    await dialog.locator('.zvo-palette-list[aria-busy="true"]').waitFor({ state: 'attached' });
    await expectAccessible(page, 'the palette before its list has come');
    await page.keyboard.type('next chapter');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Home');
    await page.keyboard.press('Enter');
    // Still the stand-in: nothing has run, and the reader's keys did not take the letters.
    expect(await dialog.locator('.zvo-palette-list[aria-busy="true"]').count()).toBe(1);
    expect(await reference(page)).toBe(before);
    held.release();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction((want) => document.querySelector('.qw-chrome-nav-text')?.textContent?.startsWith(want) === true, `${book} ${Number(chapter) + 1}`);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('on More in the compact bar: the menu opens once its code comes, and its items act', async () => {
    const { page, problems, held } = await openHolding('AppBarPanels', 480);
    const more = page.getByRole('button', { name: 'More' });
    await more.click();
    expect(await more.getAttribute('aria-expanded')).toBe('true');
    expect(await page.getByRole('menu', { name: 'More' }).count()).toBe(0);
    held.release();
    await page.getByRole('menu', { name: 'More' }).getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('dialog', { name: 'Settings' }).waitFor();
    expect(problems).toEqual([]);
    await page.close();
  });

  it.each([1100, 480])('on a jump at %i px: the way back shows once its code comes, the compact bars make room for it, and it returns', async (width) => {
    const { page, problems, held } = await openHolding('ReturnPill', width);
    await goBySearch(page, 'John 3');
    const way = page.getByRole('group', { name: 'Way back' });
    expect(await way.count()).toBe(0);
    held.release();
    await way.waitFor();
    if (width === 480) {
      // The dock grew after the commit that named the way back: the room below the text holds it.
      const [room, foot, dock] = await page.evaluate(() => {
        const s = (document.querySelector('.qw-chrome') as HTMLElement).style;
        return [s.getPropertyValue('--qw-chrome-room-bottom'), s.getPropertyValue('--qw-chrome-foot'), Math.round(document.querySelector('.qw-chrome-dock')!.getBoundingClientRect().height)];
      });
      expect(dock).toBeGreaterThan(0);
      expect(room).toBe(`${Number.parseInt(foot, 10) + dock}px`);
    }
    await way.getByRole('button', { name: '← Back to Search' }).click();
    await searchField(page).waitFor();
    expect(await searchField(page).inputValue()).toBe('John 3');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('on a notice: the toast shows once its code comes', async () => {
    const { page, problems, held } = await openHolding('ToastList');
    await goBySearch(page, 'Genesis 1');
    await page.focus('.qw-scroll');
    await page.keyboard.press('ArrowLeft');
    const toast = page.locator('.qw-chrome-toasts .zvo-toast');
    // The live region stands; the notice waits in the frame's state for its code.
    await page.waitForFunction(() => document.querySelector('.qw-chrome-toasts[role="status"]') !== null);
    expect(await toast.count()).toBe(0);
    held.release();
    await toast.filter({ hasText: 'This is the beginning of the Bible.' }).waitFor();
    expect(problems).toEqual([]);
    await page.close();
  });
});
