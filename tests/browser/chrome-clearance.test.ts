// The way-back bar and the toasts over the whole application: at every width from 480 px up,
// in Study and Read, with and without the notes rail, light and dark, neither covers the text
// column nor a control of the bars, nor each other.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { chromeBoxes, coverings } from './clearance.mjs';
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
