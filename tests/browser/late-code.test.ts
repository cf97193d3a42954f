// Code the first chapter does not need arrives later, and on a loaded machine a press can come
// first. Each case holds one chunk back until the test lets it go, makes the press while it is
// held, and checks that the press does its work once the code is there: nothing lost, no second
// press needed.
import type { BrowserContext, Page, Route } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { expectAccessible } from './axe';
import { engineSuite } from './engine-suite';

const suite = engineSuite();

/**
 * Holds every script whose name starts with `chunk` until the answer's release is called. The hold
 * stands on the browser's context before the page opens, since some code is asked for as soon as
 * the first chapter is on screen; `done` closes the page and takes the hold away.
 */
async function holdChunk(context: BrowserContext, chunk: string) {
  let release!: () => void;
  const released = new Promise<void>((r) => (release = r));
  let asked = 0;
  const pattern = new RegExp(`/assets/${chunk}-[^/]+\\.js$`);
  const hold = async (route: Route) => {
    asked++;
    await released;
    await route.continue();
  };
  await context.route(pattern, hold);
  return { release, asked: () => asked, lift: () => context.unroute(pattern, hold) };
}

async function openHolding(chunk: string, width = 1100) {
  const held = await holdChunk(suite.browser.context, chunk);
  const { page, problems } = await suite.open({ size: { width, height: 800 }, consoleErrors: true });
  await page.waitForSelector('.qw-v[data-v]:not(:empty)');
  await page.waitForFunction(() => document.activeElement?.classList.contains('qw-scroll') === true);
  const done = async () => {
    held.release();
    await page.close();
    await held.lift();
  };
  return { page, problems, held, done };
}

const reference = (page: Page) => page.locator('.qw-chrome-nav-text').innerText();
const searchField = (page: Page) => page.getByRole('combobox', { name: 'Search the text' });

/** A verse's run standing wholly inside the reading box: its id and the middle of its first line box. */
const verseOnScreen = (page: Page) =>
  page.evaluate(() => {
    const box = document.querySelector('.qw-scroll')!.getBoundingClientRect();
    const run = [...document.querySelectorAll<HTMLElement>('.qw-v[data-v]:not(:empty)')].find((r) => {
      const b = r.getBoundingClientRect();
      return b.top >= box.top + 40 && b.bottom <= box.bottom - 40;
    })!;
    const line = run.getClientRects()[0]!;
    return { v: Number(run.getAttribute('data-v')), x: line.left + Math.min(20, line.width / 2), y: line.top + line.height / 2 };
  });

/** Waits until two frames in a row show the same chapters at the same scroll. */
const still = (page: Page) =>
  page.waitForFunction(
    () => {
      const w = window as unknown as { __stillAt?: string };
      const at = `${document.querySelector('.qw-scroll')!.scrollTop}|${document.querySelectorAll('.qw-chapter').length}`;
      const same = w.__stillAt === at;
      w.__stillAt = at;
      return same;
    },
    undefined,
    { polling: 'raf' },
  );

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
    const { page, problems, held, done } = await openHolding('PaletteDialog');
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
    await done();
  });

  it('on More in the compact bar: the menu opens once its code comes, and its items act', async () => {
    const { page, problems, held, done } = await openHolding('AppBarPanels', 480);
    const more = page.getByRole('button', { name: 'More' });
    await more.click();
    expect(await more.getAttribute('aria-expanded')).toBe('true');
    expect(await page.getByRole('menu', { name: 'More' }).count()).toBe(0);
    held.release();
    await page.getByRole('menu', { name: 'More' }).getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('dialog', { name: 'Settings' }).waitFor();
    expect(problems).toEqual([]);
    await done();
  });

  it.each([1100, 480])('on a jump at %i px: the way back shows once its code comes, the compact bars make room for it, and it returns', async (width) => {
    const { page, problems, held, done } = await openHolding('ReturnPill', width);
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
    await done();
  });

  it('on a notice: the toast shows once its code comes', async () => {
    const { page, problems, held, done } = await openHolding('ToastList');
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
    await done();
  });

  it('on a footnote marker: the note opens at its marker once its code comes', async () => {
    const { page, problems, held, done } = await openHolding('NoteHost');
    await goBySearch(page, 'John 3');
    const marker = page.locator('.qw-chapter[data-chapter="43003"] .qw-fnref').first();
    await marker.click();
    const note = page.getByRole('dialog', { name: /^Footnote, John 3:\d+$/ });
    expect(await note.count()).toBe(0);
    // The marker's paragraph is not yet marked as the note's host.
    expect(await page.evaluate(() => document.querySelector('[data-note-host="true"]') !== null)).toBe(false);
    held.release();
    await note.waitFor();
    expect(await page.evaluate(() => document.querySelector('[data-note-host="true"] .qw-fnref') !== null)).toBe(true);
    expect(problems).toEqual([]);
    await done();
  });

  it('on a selection: the selection card shows at once, and a plain copy takes the reference once its code comes', async () => {
    const { page, problems, held, done } = await openHolding('selection-watch');
    const verse = (await verseOnScreen(page)).v;
    await page.evaluate((v) => {
      const range = document.createRange();
      range.selectNodeContents(document.querySelector(`.qw-v[data-v="${v}"]:not(:empty)`)!);
      getSelection()!.removeAllRanges();
      getSelection()!.addRange(range);
    }, verse);
    const card = page.locator('[role="toolbar"][aria-label="Selection actions"]');
    // The selection is the reader's at once; only its referenced copy waits for the code it asked for.
    await card.waitFor({ state: 'attached' });
    await expect.poll(() => held.asked()).toBeGreaterThan(0);
    const copyNow = () =>
      page.evaluate(() => {
        const data = new DataTransfer();
        const e = new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true });
        document.dispatchEvent(e);
        return e.defaultPrevented ? data.getData('text/plain') : null;
      });
    expect(await copyNow()).toBeNull();
    held.release();
    // The passage is read once the code has come; a copy before that stays plain.
    await expect.poll(copyNow, { timeout: 15_000 }).not.toBeNull();
    const [chapter, number] = [Math.floor(verse / 1000) % 1000, verse % 1000];
    expect(await copyNow()).toMatch(new RegExp(` ${chapter}:${number} \\(BSB\\)$`));
    expect(problems).toEqual([]);
    await done();
  });

  type At = Awaited<ReturnType<typeof verseOnScreen>>;
  it.each<[string, (page: Page, at: At) => Promise<unknown>, 'the verse pressed' | 'a verse' | 'the next chapter']>([
    ['a click on a verse', (page, at) => page.mouse.click(at.x, at.y), 'the verse pressed'],
    ['j', (page) => page.keyboard.press('j'), 'a verse'],
    [
      // Its times are the events' own: decided late, the stroke is still a quick one.
      'a quick sideways stroke by touch',
      (page, at) =>
        page.evaluate(({ v, x, y }) => {
          const el = document.querySelector(`.qw-v[data-v="${v}"]:not(:empty)`)!;
          const touch = (cx: number) => new Touch({ identifier: 1, target: el, clientX: cx, clientY: y });
          el.dispatchEvent(new TouchEvent('touchstart', { bubbles: true, touches: [touch(x + 100)], changedTouches: [touch(x + 100)] }));
          el.dispatchEvent(new TouchEvent('touchend', { bubbles: true, touches: [], changedTouches: [touch(x + 10)] }));
        }, at),
      'the next chapter',
    ],
  ])('on %s: the press does its work once the input code comes', async (_, press, want) => {
    const { page, problems, held, done } = await openHolding('input-code');
    const before = await reference(page);
    const [, book, chapter] = /^(.*) (\d+)(?::\d+)?$/.exec(before) ?? [];
    // A chapter taken in above the text is kept out of sight in the frame after; the press waits for it.
    await still(page);
    const at = await verseOnScreen(page);
    await press(page, at);
    expect(await page.locator('.qw-v[aria-current="true"]').count()).toBe(0);
    expect(await reference(page)).toBe(before);
    held.release();
    if (want === 'the next chapter') {
      await page.waitForFunction((w) => document.querySelector('.qw-chrome-nav-text')?.textContent?.startsWith(w) === true, `${book} ${Number(chapter) + 1}`);
    } else {
      const cursor = page.locator('.qw-v[aria-current="true"]').first();
      await cursor.waitFor({ state: 'attached' });
      if (want === 'the verse pressed') expect(Number(await cursor.getAttribute('data-v'))).toBe(at.v);
      // The keyboard went to the cursor with its paint.
      expect(await cursor.evaluate((el) => el === document.activeElement)).toBe(true);
    }
    expect(problems).toEqual([]);
    await done();
  });
});
