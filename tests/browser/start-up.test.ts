// The main window's start over the real engine: what the first chapter waits for is asked for
// together before any part of the page asks, each answer reaches its reader without a second
// request, and the stored preferences are in place from the frame's first render.
import { describe, expect, it } from 'vitest';
import { engineSuite } from './engine-suite';

const suite = engineSuite();

// Whether the splash was ever in the page, watched from before the page's own scripts.
const SPLASH_WATCH = `
  window.__splashSeen = false;
  new MutationObserver(() => {
    if (document.querySelector('.qw-chrome-splash')) window.__splashSeen = true;
  }).observe(document, { childList: true, subtree: true });
`;

describe('the start of the main window', () => {
  it('asks for the preferences, books, position and opening chapter together, each once, with no splash pass', async () => {
    const set = JSON.parse(
      await suite.engine.request('setPosition', JSON.stringify({ args: { scope: 'reader', verseId: 45008028 } })),
    ) as { ok: boolean };
    expect(set.ok).toBe(true);
    const { page, problems } = await suite.open({ initScripts: [SPLASH_WATCH], store: { 'app.firstRunStrip': 'dismissed', 'read.measure': 'wide' } });
    await page.waitForSelector('section.qw-chapter[data-chapter="45008"] .qw-v', { state: 'attached' });
    const calls = await page.evaluate(() =>
      (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string; args: unknown }[] } }).__OSTRANE_DOUBLE__.calls.filter(
        (c) => !c.name.startsWith('plugin:event'),
      ),
    );
    expect(calls.slice(0, 3).map((c) => c.name)).toEqual(['plugin:store|load', 'getBooks', 'getPosition']);
    const opening = calls.filter((c) => c.name === 'getChapter' && JSON.stringify(c.args) === '{"book":45,"chapter":8}');
    expect(opening).toHaveLength(1);
    expect(calls.filter((c) => c.name === 'plugin:store|entries')).toHaveLength(1);
    expect(await page.evaluate(() => (window as unknown as { __splashSeen: boolean }).__splashSeen)).toBe(false);
    expect(await page.evaluate(() => document.querySelector('[data-measure]')?.getAttribute('data-measure'))).toBe('wide');
    expect(problems).toEqual([]);
    await page.close();
  });
});
