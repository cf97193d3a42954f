import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { attachEngine, ENGINE_FORWARD, startEngine, type Engine } from '../support/engine';
import { nativeDoubleScript, REQUIRED_KEYS } from '../support/native-double.js';
import { expectAccessible } from './axe';
import { launchChromium } from './chromium';
import { disallowedStyles } from './style-allowlist';

const baseUrl = inject('baseUrl');
const unguardedUrl = inject('unguardedUrl');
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
    await page.addInitScript({ content: nativeDoubleScript({ label: 'main', responders: { getBooks: [] } }) });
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
    await expectAccessible(page, 'the main page over an empty engine');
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
    await expectAccessible(page, 'the refusal page');
    expect(seen.problems).toEqual([]);
    await page.close();
  });
});

describe('the client gate', () => {
  const BOOKS = [{ id: 1 }, { id: 2 }];

  it('mounts a component that calls the engine in its first effect only once the client is ready', async () => {
    const page = await browser.context.newPage();
    const seen = await watch(page);
    await page.addInitScript({ content: nativeDoubleScript({ label: 'main', responders: { getBooks: BOOKS } }) });
    await page.goto(`${baseUrl}/test/gate.html`);
    await page.waitForSelector('#books:text("2 books")');
    expect(seen.problems).toEqual([]);
    await page.close();
  });

  it('is what keeps that component from calling too early', async () => {
    const page = await browser.context.newPage();
    const seen = await watch(page);
    await page.addInitScript({ content: nativeDoubleScript({ label: 'main', responders: { getBooks: BOOKS } }) });
    await page.goto(`${baseUrl}/test/gate.html?gate=off`);
    await page.waitForFunction(() => document.readyState === 'complete');
    await expect.poll(() => seen.problems.join('\n')).toContain('getApi was called before initApi finished');
    await page.close();
  });
});

describe('the production policy', () => {
  const probe = async (origin: string) => {
    const page = await browser.context.newPage();
    const violations: string[] = [];
    page.on('console', (m) => {
      if (m.text().startsWith('violation ')) violations.push(m.text().slice('violation '.length));
    });
    await page.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (e) => console.log(`violation ${e.violatedDirective}`));
    });
    await page.goto(`${origin}/test/policy.html`);
    await page.waitForFunction(() => (document.getElementById('data-image') as HTMLImageElement | null)?.complete === true);
    const result = await page.evaluate(() => ({
      script: (window as unknown as { __inlineScriptRan?: boolean }).__inlineScriptRan === true,
      style: getComputedStyle(document.getElementById('styled')!).color === 'rgb(255, 0, 0)',
      image: (document.getElementById('data-image') as HTMLImageElement).naturalWidth > 0,
    }));
    await page.close();
    return { ...result, violations: violations.sort() };
  };

  it('blocks an inline script and a style attribute and lets a data: image show', async () => {
    expect(await probe(baseUrl)).toEqual({
      script: false,
      style: false,
      image: true,
      violations: ['script-src-elem', 'style-src-attr'],
    });
  });

  it('is what blocks them: served without it, both apply', async () => {
    expect(await probe(unguardedUrl)).toEqual({ script: true, style: true, image: true, violations: [] });
  });
});

describe('the double over the real engine', () => {
  let engine: Engine;
  beforeAll(async () => {
    engine = await startEngine();
  });
  afterAll(async () => {
    await engine?.close();
  });

  it('refuses a missing key with the same sentence as the command bridge', async () => {
    const cases: [string, Record<string, unknown>][] = [
      ['getChapter', { book: 43 }],
      ['formatChapter', {}],
      ['searchVerses', { q: 'love', sort: 'canonical', offset: 0, limit: 5 }],
    ];
    for (const [name, args] of cases) {
      const missing = REQUIRED_KEYS[name]!.find((k) => !(k in args));
      const reply = JSON.parse(await engine.request(name, JSON.stringify(args))) as { ok: boolean; error: string };
      expect(reply).toEqual({
        ok: false,
        error: `invalid args \`${missing}\` for command \`${name}\`: command ${name} missing required key ${missing}`,
      });
    }
  });

  it('answers the page from the engine and brings its events back', async () => {
    const page = await browser.context.newPage();
    const seen = await watch(page);
    await attachEngine(page, engine);
    await page.addInitScript({ content: nativeDoubleScript({ label: 'main', forward: ENGINE_FORWARD }) });
    await page.goto(`${baseUrl}/test/gate.html`);
    await page.waitForSelector('#books:text("66 books")');
    const event = await page.evaluate(async () => {
      const native = window.__OSTRANE__!;
      const heard = new Promise((r) => void native.event.listen('ostrane://event', (m) => r(m.payload)));
      await native.invoke('setHighlight', { args: { startVerseId: 43003016, endVerseId: 43003016, color: 'sage' } });
      return heard;
    });
    expect(event).toEqual({ kind: 'annotationsChanged', value: { verseIds: [43003016] } });
    const marks = (await page.evaluate(() =>
      window.__OSTRANE__!.invoke('listHighlights', { range: { startVerseId: 43003016, endVerseId: 43003016 } }),
    )) as { color: string }[];
    expect(marks.map((m) => m.color)).toEqual(['sage']);
    expect(seen.problems).toEqual([]);
    await page.close();
  });
});
