// The way-back bar and the toasts over the whole application: at every width from 480 px up,
// in Study and Read, with and without the notes rail, light and dark, neither covers the text
// column nor a control of the bars, nor each other; and a dialog opened while a toast stands
// ends above it, its lowest row too.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { chromeBoxes, coverings, overlaps } from './clearance.mjs';
import { studySuite } from './study-support';

const suite = studySuite();

const WIDTHS = [480, 559, 560, 640, 759, 760, 900, 1024, 1180, 1280, 1400, 1920];
const HEIGHT = 760;

async function wayBackAndToast(page: Page) {
  // A jump from the Library leaves a way back to it.
  await page.keyboard.press('Control+Shift+D');
  await page.getByRole('dialog', { name: 'Library' }).locator('[data-library-row="b1"] .qw-chrome-library-row-ref').click();
  const pill = page.getByRole('group', { name: 'Way back' });
  await pill.waitFor();
  // A refused highlight says so in an error toast, which stays until it is dismissed.
  await page.click('.qw-v[data-v="1002003"]:not(:empty)');
  await page.getByRole('toolbar', { name: 'Selection actions' }).getByRole('button', { name: 'Sky highlight' }).click();
  await page.locator('.qw-chrome-toasts .zvo-toast-error').waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('toolbar', { name: 'Selection actions' }).waitFor({ state: 'detached' });
  return pill;
}

const settle = (page: Page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

describe('the way-back bar and the toasts', () => {
  it.each([
    { presentation: 'study', rail: true },
    { presentation: 'study', rail: false },
    { presentation: 'read', rail: true },
    { presentation: 'read', rail: false },
  ])('stand clear of the text and the bars in $presentation, notes rail $rail', async ({ presentation, rail }) => {
    const { page, problems } = await suite.open({
      prefs: { 'read.presentation': presentation, 'panels.notesMargin': rail },
      refuse: ['setHighlight'],
      bookmarks: [{ id: 'b1', verseId: 1002001, label: '', reference: 'Genesis 2:1', preview: 'Thus the heavens', updatedAt: 1, deleted: false }],
    });
    await page.setViewportSize({ width: 1024, height: HEIGHT });
    const pill = await wayBackAndToast(page);
    const faults: string[] = [];
    const floats = new Map<number, string | null>();
    for (const scheme of ['light', 'dark'] as const) {
      await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: HEIGHT });
        await page.waitForFunction((w) => innerWidth === w, width);
        await settle(page);
        const boxes = await page.evaluate(chromeBoxes);
        // Both are there to be measured at every width.
        expect([boxes?.pill.length, boxes?.toasts.length], `at ${width} px`).toEqual([1, 1]);
        const here = coverings(boxes!);
        faults.push(...here.map((f) => `${scheme}, ${width} px: ${f}`));
        floats.set(width, await pill.getAttribute('data-float'));
      }
    }
    expect(faults).toEqual([]);
    // Beside a narrow margin it is a strip under the text; where the margin holds it, it floats there.
    expect([480, 1024, 1920].map((w) => floats.get(w))).toEqual(['false', 'false', 'true']);
    // The bar still works where it stands.
    await pill.getByRole('button', { name: '← Back to Library' }).click();
    await page.getByRole('dialog', { name: 'Library' }).waitFor();
    expect(problems.filter((p) => !p.includes('setHighlight'))).toEqual([]);
    await page.close();
  });
});

describe('a dialog over a standing toast', () => {
  // The toasts are a layer above the dialogs, so one that reached under them would hide its rows.
  it.each([
    { dialog: 'Settings', keys: 'Control+,', pane: 'Sync' },
    { dialog: 'Library', keys: 'Control+Shift+D', pane: null },
    { dialog: 'Command palette', keys: 'Control+K', pane: null },
  ])('$dialog ends above it at every size', async ({ dialog, keys, pane }) => {
    const { page } = await suite.open({ refuse: ['setHighlight'] });
    await page.setViewportSize({ width: 1024, height: 768 });
    // A refused highlight leaves an error toast, which stays until it is dismissed.
    await page.click('.qw-v[data-v="1002003"]:not(:empty)');
    await page.getByRole('toolbar', { name: 'Selection actions' }).getByRole('button', { name: 'Sky highlight' }).click();
    await page.locator('.qw-chrome-toasts .zvo-toast-error').waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('toolbar', { name: 'Selection actions' }).waitFor({ state: 'detached' });
    await page.keyboard.press(keys);
    const box = page.getByRole('dialog', { name: dialog });
    await box.waitFor();
    if (pane !== null) await box.getByRole('tab', { name: pane }).click();
    const faults: string[] = [];
    for (const [width, height] of [[1024, 768], [1024, 600], [760, 768], [1920, 1080], [480, 800]] as const) {
      await page.setViewportSize({ width, height });
      await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height]);
      await settle(page);
      const boxes = await box.evaluate((el) => {
        const plain = (name: string, r: DOMRect) => ({ name, left: r.left, top: r.top, right: r.right, bottom: r.bottom });
        // Every scrolling part of the dialog is taken to its end, so its lowest row is in sight.
        for (const part of [el, ...Array.from(el.querySelectorAll('*'))]) {
          if (part.scrollHeight > part.clientHeight && /auto|scroll/.test(getComputedStyle(part).overflowY)) part.scrollTop = part.scrollHeight;
        }
        const rows = Array.from(el.querySelectorAll('.zvo-settings-row, [data-library-row], [role="option"]'));
        const lowest = rows.filter((r) => r.getBoundingClientRect().height > 0).at(-1);
        const toasts = Array.from(document.querySelectorAll('.qw-chrome-toasts > .zvo-toast')).map((t, i) => plain(`toast ${i + 1}`, t.getBoundingClientRect()));
        const dialogBox = el.getBoundingClientRect();
        const shown = lowest === undefined ? [] : [plain('its lowest row', lowest.getBoundingClientRect())];
        // A row is seen only where the dialog shows it.
        for (const r of shown) r.bottom = Math.min(r.bottom, dialogBox.bottom);
        return { toasts, dialog: [plain('the dialog', dialogBox), ...shown.filter((r) => r.bottom > r.top)] };
      });
      expect(boxes.toasts.length, `at ${width}×${height}`).toBe(1);
      faults.push(...overlaps(boxes.toasts, boxes.dialog).map((f) => `${width}×${height}: ${f}`));
    }
    expect(faults).toEqual([]);
    await page.close();
  });
});

describe('the way-back bar at the foot of the band', () => {
  it('comes without moving the text the jump landed on', async () => {
    const { page, problems } = await suite.open({
      bookmarks: [{ id: 'b9', verseId: 66022021, label: '', reference: 'Revelation 22:21', preview: 'The grace', updatedAt: 1, deleted: false }],
    });
    // Here the bar is a strip under the text, and the last verse of the canon can only land with
    // the box scrolled to its end.
    await page.setViewportSize({ width: 1024, height: HEIGHT });
    await page.evaluate(() => {
      const w = window as unknown as { __tops: number[] };
      w.__tops = [];
      const box = document.querySelector('.qw-scroll')!;
      box.addEventListener('scroll', () => {
        const run = document.querySelector('.qw-v[data-v="66022021"]:not(:empty)');
        if (run) w.__tops.push(Math.round(run.getBoundingClientRect().top - box.getBoundingClientRect().top));
      });
    });
    await page.keyboard.press('Control+Shift+D');
    await page.getByRole('dialog', { name: 'Library' }).locator('[data-library-row="b9"] .qw-chrome-library-row-ref').click();
    const pill = page.getByRole('group', { name: 'Way back' });
    await pill.waitFor();
    expect(await pill.getAttribute('data-float')).toBe('false');
    for (let i = 0; i < 10; i++) await settle(page);
    const tops = await page.evaluate(() => (window as unknown as { __tops: number[] }).__tops);
    expect(tops.length).toBeGreaterThan(0);
    // Wherever the landing put the verse, it stays there while the bar takes its place.
    expect(tops.filter((t) => Math.abs(t - tops[0]!) > 1)).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });
});
