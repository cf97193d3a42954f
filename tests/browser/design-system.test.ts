import { readFileSync } from 'node:fs';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { launchChromium } from './chromium';

const baseUrl = inject('baseUrl');
let browser: { context: BrowserContext; close: () => Promise<void> };

beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

interface Opened {
  page: Page;
  violations: string[];
  errors: string[];
  fonts: string[];
}

async function open(path: string, scheme: 'light' | 'dark' = 'light'): Promise<Opened> {
  const page = await browser.context.newPage();
  const opened: Opened = { page, violations: [], errors: [], fonts: [] };
  // Reduced motion turns transitions off, so a computed colour is the end state, not a blend.
  await page.emulateMedia({ colorScheme: scheme, reducedMotion: 'reduce' });
  await page.addInitScript(() => {
    const w = window as unknown as { __violations: string[] };
    w.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => w.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  page.on('console', (m) => {
    // Failed loads are reported below with their address.
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) opened.errors.push(m.text());
  });
  page.on('response', (r) => {
    const path = new URL(r.url()).pathname;
    if (r.status() >= 400 && path !== '/favicon.ico') opened.errors.push(`${r.status()} ${path}`);
  });
  page.on('pageerror', (e) => opened.errors.push(String(e)));
  page.on('request', (r) => {
    if (r.url().includes('/fonts/')) opened.fonts.push(new URL(r.url()).pathname);
  });
  await page.goto(`${baseUrl}${path}`);
  await page.evaluate(() => document.fonts.ready);
  return opened;
}

async function finish(o: Opened) {
  o.violations.push(...(await o.page.evaluate(() => (window as unknown as { __violations: string[] }).__violations)));
  await o.page.close();
  expect(o.violations).toEqual([]);
  expect(o.errors).toEqual([]);
}

const stamp = (page: Page, attrs: Record<string, string | null>) =>
  page.evaluate((a) => {
    for (const [k, v] of Object.entries(a)) {
      if (v === null) document.documentElement.removeAttribute(k);
      else document.documentElement.setAttribute(k, v);
    }
  }, attrs);

const computed = (page: Page, selector: string, property: string) =>
  page.$eval(selector, (el, p) => getComputedStyle(el).getPropertyValue(p), property);

const PAPER = { light: 'oklch(0.985 0.004 95)', dark: 'oklch(0.185 0.014 265)' };
const INK = { light: 'oklch(0.22 0.018 265)', dark: 'oklch(0.965 0.004 95)' };
const AMBER = { light: 'oklch(0.9 0.075 85)', dark: 'oklch(0.34 0.1 85)' };

describe('the design-system specimen', () => {
  it('paints paper, ink and highlights in light and dark mode', async () => {
    const o = await open('/test/specimen.html');
    for (const mode of ['light', 'dark'] as const) {
      await stamp(o.page, { 'data-mode': mode });
      expect(await computed(o.page, 'body', 'background-color')).toBe(PAPER[mode]);
      expect(await computed(o.page, 'body', 'color')).toBe(INK[mode]);
      expect(await computed(o.page, '#verse', 'background-color')).toBe(AMBER[mode]);
      expect(await computed(o.page, '#swatch', 'background-color')).toBe(
        mode === 'light' ? 'oklch(0.9 0.075 145)' : 'oklch(0.34 0.1 145)',
      );
    }
    await finish(o);
  });

  it('follows the system scheme until a mode is stamped, and a stamped light wins', async () => {
    const o = await open('/test/specimen.html', 'dark');
    expect(await computed(o.page, 'body', 'background-color')).toBe(PAPER.dark);
    await stamp(o.page, { 'data-mode': 'light' });
    expect(await computed(o.page, 'body', 'background-color')).toBe(PAPER.light);
    await finish(o);
  });

  it('sizes controls by density, with the brand compact before one is stamped', async () => {
    const o = await open('/test/specimen.html');
    const heights: Record<string, string> = {};
    for (const density of [null, 'comfortable', 'compact', 'dense']) {
      await stamp(o.page, { 'data-density': density });
      heights[density ?? 'unstamped'] = await computed(o.page, '#btn', 'min-height');
    }
    expect(heights).toEqual({ unstamped: '36px', comfortable: '40px', compact: '36px', dense: '26px' });
    await stamp(o.page, { 'data-density': 'dense' });
    expect(await computed(o.page, '#iconbtn', 'width')).toBe('26px');
    await finish(o);
  });

  it('switches the accent without touching highlight colours', async () => {
    const o = await open('/test/specimen.html');
    await stamp(o.page, { 'data-mode': 'light' });
    expect(await computed(o.page, '#primary', 'background-color')).toBe('oklch(0.56 0.15 72)');
    await stamp(o.page, { 'data-accent': 'blue-moon' });
    expect(await computed(o.page, '#primary', 'background-color')).toBe('oklch(0.56 0.15 271)');
    expect(await computed(o.page, '#verse', 'background-color')).toBe(AMBER.light);
    await stamp(o.page, { 'data-mode': 'dark' });
    expect(await computed(o.page, '#primary', 'background-color')).toBe('oklch(0.72 0.15 271)');
    await stamp(o.page, { 'data-accent': null });
    expect(await computed(o.page, '#primary', 'background-color')).toBe('oklch(0.72 0.15 72)');
    await finish(o);
  });

  it('sets scripture in the served Charis SIL faces', async () => {
    const o = await open('/test/specimen.html');
    expect(await computed(o.page, '#surface', 'font-family')).toBe('"Charis SIL", Georgia, "Times New Roman", serif');
    const faces = await o.page.evaluate(() =>
      Array.from(document.fonts)
        .filter((f) => f.family.replace(/"/g, '') === 'Charis SIL' && f.status === 'loaded')
        .map((f) => `${f.weight} ${f.style}`)
        .sort(),
    );
    // The specimen sets regular, bold and italic text, so exactly those three faces load.
    expect(faces).toEqual(['400 italic', '400 normal', '700 normal']);
    expect(o.fonts.sort()).toEqual(['/fonts/CharisSIL-Bold.ttf', '/fonts/CharisSIL-Italic.ttf', '/fonts/CharisSIL-Regular.ttf']);
    await finish(o);
  });

  it('leaves the apparatus out in Read while highlights stay painted', async () => {
    const o = await open('/test/specimen.html');
    const shown = () =>
      o.page.$$eval('#fnref, #xref, #mark, #notes', (els) => els.map((el) => getComputedStyle(el).display !== 'none'));
    expect(await shown()).toEqual([true, true, true, true]);
    await o.page.$eval('#surface', (el) => el.setAttribute('data-presentation', 'read'));
    expect(await shown()).toEqual([false, false, false, false]);
    expect(await computed(o.page, '#verse', 'background-color')).toBe(AMBER.light);
    await finish(o);
  });

  it('prints only the print copy, with 18 mm and 16 mm page margins', async () => {
    const o = await open('/test/specimen.html');
    const display = () =>
      o.page.$$eval('header, main, #print', (els) => els.map((el) => getComputedStyle(el).display));
    expect(await display()).toEqual(['flex', 'block', 'none']);
    await o.page.emulateMedia({ media: 'print' });
    expect(await display()).toEqual(['none', 'none', 'block']);
    const margins = await o.page.evaluate(() => {
      const found: string[] = [];
      const walk = (rules: CSSRuleList) => {
        for (const rule of Array.from(rules)) {
          if (rule instanceof CSSPageRule) found.push(rule.style.margin);
          else if ('cssRules' in rule) walk((rule as CSSGroupingRule).cssRules);
        }
      };
      for (const sheet of Array.from(document.styleSheets)) walk(sheet.cssRules);
      return found;
    });
    expect(margins).toEqual(['18mm 16mm']);
    await finish(o);
  });

  it('raises muted ink to full ink in the chrome and the column when more contrast is asked for', async () => {
    const o = await open('/test/specimen.html');
    await stamp(o.page, { 'data-mode': 'light' });
    const read = async () => [
      await computed(o.page, '#muted', 'color'),
      await computed(o.page, '#fnref', 'color'),
      await computed(o.page, '#fnref', 'text-decoration-line'),
    ];
    // The application sheet lifts ink3 to ink2 on the body, so muted text is ink2 by default.
    expect(await read()).toEqual(['oklch(0.44 0.02 265)', 'oklch(0.47 0.15 72)', 'none']);
    await o.page.emulateMedia({ contrast: 'more' });
    expect(await read()).toEqual([INK.light, INK.light, 'underline']);
    await finish(o);
  });

  it('carries no inline style attribute in the markup', async () => {
    const o = await open('/test/specimen.html');
    for (const mode of ['light', 'dark']) {
      await stamp(o.page, { 'data-mode': mode, 'data-density': 'dense', 'data-accent': 'forest' });
      expect(await o.page.$$eval('[style]', (els) => els.length)).toBe(0);
    }
    await finish(o);
  });
});

describe('the bundle', () => {
  it('serves the fonts byte for byte from the Debian package', async () => {
    for (const face of ['CharisSIL-Regular.ttf', 'CharisSIL-BoldItalic.ttf']) {
      const served = Buffer.from(await (await fetch(`${baseUrl}/fonts/${face}`)).arrayBuffer());
      expect(served.equals(readFileSync(`/usr/share/fonts/truetype/charis/${face}`))).toBe(true);
    }
    const lock = (await (await fetch(`${baseUrl}/fonts/charis-sil.lock`)).json()) as { files: Record<string, string> };
    expect(Object.keys(lock.files).sort()).toEqual([
      'CharisSIL-Bold.ttf',
      'CharisSIL-BoldItalic.ttf',
      'CharisSIL-Italic.ttf',
      'CharisSIL-OFL.txt',
      'CharisSIL-Regular.ttf',
      'FONTLOG.txt',
    ]);
  });
});
