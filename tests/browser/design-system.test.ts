import { readFileSync } from 'node:fs';
import tokens from '../../design/tokens.json';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { expectAccessible } from './axe';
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

const computed = (page: Page, selector: string, property: string, pseudo?: string) =>
  page.$eval(selector, (el, [p, ps]) => getComputedStyle(el, ps).getPropertyValue(p as string), [property, pseudo ?? null] as const);

const stampSurface = (page: Page, attrs: Record<string, string>) =>
  page.$eval('#surface', (el, a) => {
    for (const [k, v] of Object.entries(a)) el.setAttribute(k, v);
  }, attrs);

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
    // Ink on paper and on every highlight, the controls and their states, in both modes.
    await expectAccessible(o.page, 'the design-system specimen');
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
    // The specimen sets regular, italic and bold text, and a bold verse number in an italic line.
    expect(faces).toEqual(['400 italic', '400 normal', '700 italic', '700 normal']);
    expect(o.fonts.sort()).toEqual([
      '/fonts/CharisSIL-Bold.ttf',
      '/fonts/CharisSIL-BoldItalic.ttf',
      '/fonts/CharisSIL-Italic.ttf',
      '/fonts/CharisSIL-Regular.ttf',
    ]);
    await finish(o);
  });

  it('leaves the apparatus out in Read while highlights stay painted', async () => {
    const o = await open('/test/specimen.html');
    const shown = async () => [
      ...(await o.page.$$eval('#fnref, #xref, #notes, #chapter-end', (els) => els.map((el) => getComputedStyle(el).display !== 'none'))),
      (await computed(o.page, '#mark', 'content', '::before')) !== 'none',
    ];
    expect(await shown()).toEqual([true, true, true, true, true]);
    await stampSurface(o.page, { 'data-presentation': 'read' });
    expect(await shown()).toEqual([false, false, false, false, false]);
    expect(await computed(o.page, '#verse', 'background-color')).toBe(AMBER.light);
    await finish(o);
  });

  it('prints only the print copy, with 18 mm and 16 mm page margins', async () => {
    const o = await open('/test/specimen.html');
    const display = () =>
      o.page.$$eval('header, #controls, #surface, #print', (els) => els.map((el) => getComputedStyle(el).display));
    expect(await display()).toEqual(['flex', 'block', 'block', 'none']);
    await o.page.emulateMedia({ media: 'print' });
    expect(await display()).toEqual(['none', 'none', 'none', 'block']);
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

  // Each row: surface attributes stamped over the Study defaults, an element of the specimen's
  // reader markup, a computed property and its value at the default 18 px scripture size (a
  // number where layout rounds to its own units).
  it.each<[string, Record<string, string>, string, string, string | number, string?]>([
    ['the scroll box keeps scroll anchoring off', {}, '#scroll', 'overflow-anchor', 'none'],
    ['the scroll box scrolls and hides its bar', {}, '#scroll', 'scrollbar-width', 'none'],
    ['the column is the measure plus its padding', {}, '#column', 'max-width', '642px'],
    ['a wide column', { 'data-measure': 'wide' }, '#column', 'max-width', '732px'],
    ['the column pads its foot', {}, '#column', 'padding-top', '16px'],
    ['the chapter section is no heading', {}, '#chapter', 'font-size', '18px'],
    ['the chapter mark', {}, '#chapter-mark', 'font-size', '22.5px'],
    ['the chapter mark in Read', { 'data-presentation': 'read' }, '#chapter-mark', 'letter-spacing', '2.16px'],
    ['a section heading', {}, '#hdg', 'font-weight', '600'],
    ['a section heading in Read', { 'data-presentation': 'read' }, '#hdg', 'font-style', 'italic'],
    ['a label in small capitals', {}, '#label', 'font-variant-caps', 'small-caps'],
    ['headings off hide headings', { 'data-headings': 'off' }, '#hdg', 'display', 'none'],
    ['headings off hide labels', { 'data-headings': 'off' }, '#label', 'display', 'none'],
    ['prose in Study', {}, '#prose', 'margin-bottom', '6.3px'],
    ['prose in Read is indented', { 'data-presentation': 'read' }, '#prose', 'text-indent', '20.7px'],
    ['an opening paragraph in Read is not', { 'data-presentation': 'read' }, '#prose-open', 'text-indent', '0px'],
    ['justified prose', { 'data-presentation': 'read', 'data-justify': 'on' }, '#prose', 'text-align', 'justify'],
    ['justification leaves poetry alone', { 'data-presentation': 'read', 'data-justify': 'on' }, '#poet-2', 'text-align', 'start'],
    ['a level-1 line starts 1.4em in', {}, '#poet-1', 'margin-left', '25.2px'],
    ['a level-2 line starts 2.6em in', {}, '#poet-2', 'margin-left', '46.8px'],
    ['poetry hangs 1.2em', {}, '#poet-2', 'text-indent', '-21.6px'],
    ['a tight band halves the indents', { 'data-poet-band': 'tight' }, '#poet-2', 'margin-left', '23.4px'],
    ['a narrow band scales them', { 'data-poet-band': 'narrow' }, '#poet-1', 'margin-left', '18.144px'],
    ['air above a change of register', {}, '#poet-1', 'margin-top', '8.1px'],
    ['a refrain is set to the end', {}, '#refrain', 'text-align', 'end'],
    ['a refrain is italic', {}, '#refrain', 'font-style', 'italic'],
    ['a declaration is italic', {}, '#decl', 'font-style', 'italic'],
    ['numerals off hide verse numbers', { 'data-presentation': 'read', 'data-numerals': 'off' }, '#vn', 'display', 'none'],
    ['the cursor bars its verse number', {}, '#vn-cursor', 'box-shadow', 'oklch(0.47 0.15 72) -2px 0px 0px 0px'],
    ['the cursor washes its verse', {}, '#cursor', 'background-color', 'oklch(0.955 0.032 72)'],
    ['the cursor bars the start of its verse', {}, '#cursor', 'box-shadow', 'oklch(0.47 0.15 72) 2px 0px 0px 0px inset'],
    ['and only its start', {}, '#cursor-more', 'box-shadow', 'none'],
    ['its later runs are washed too', {}, '#cursor-more', 'background-color', 'oklch(0.955 0.032 72)'],
    ['a landing washes its verse', {}, '#wash', 'background-color', 'oklch(0.955 0.032 72)'],
    ['a stale mark is outlined', {}, '#mark', 'outline-style', 'dashed'],
    ['a whole-verse mark takes its key', {}, '#mark', 'background-color', 'oklch(0.9 0.075 230)'],
    ['both margin kinds stack', {}, '#mark', 'height', 35.2, '::before'],
    ['the margin mark stands in the gutter', {}, '#mark', 'left', '-19.2px', '::before'],
    ['a resolved reference', {}, '#xref-link', 'color', 'oklch(0.47 0.15 72)'],
    ['an unresolved reference', {}, '#xref-unresolved', 'color', 'oklch(0.44 0.02 265)'],
    ['a footnote reference', {}, '#fn-ref', 'color', 'oklch(0.47 0.15 72)'],
    ['an omitted verse is not selectable', {}, '#omitted', 'user-select', 'none'],
    ['chapter notes off hide them in Study', { 'data-chapter-notes': 'off' }, '#notes', 'display', 'none'],
  ])('draws the reader markup: %s', async (_, attrs, selector, property, value, pseudo) => {
    const o = await open('/test/specimen.html');
    await stamp(o.page, { 'data-mode': 'light' });
    await stampSurface(o.page, attrs);
    const seen = await computed(o.page, selector, property, pseudo);
    if (typeof value === 'number') expect(Number.parseFloat(seen)).toBeCloseTo(value, 1);
    else expect(seen).toBe(value);
    await finish(o);
  });

  it('draws the switch from its track and thumb', async () => {
    const o = await open('/test/specimen.html');
    await stamp(o.page, { 'data-mode': 'light' });
    const look = async () => [
      await computed(o.page, '#switch .zvo-switch-track', 'background-color'),
      await computed(o.page, '#switch .zvo-switch-thumb', 'transform'),
    ];
    expect(await look()).toEqual(['oklch(0.56 0.15 72)', 'matrix(1, 0, 0, 1, 16, 0)']);
    await o.page.click('#switch');
    expect(await o.page.$eval('#switch input', (el) => (el as HTMLInputElement).checked)).toBe(false);
    expect(await look()).toEqual(['oklch(0.85 0.008 265)', 'none']);
    expect(await computed(o.page, '#switch', 'width')).toBe('38px');
    await o.page.keyboard.press('Tab');
    await o.page.keyboard.down('Shift');
    await o.page.keyboard.press('Tab');
    await o.page.keyboard.up('Shift');
    expect(await computed(o.page, '#switch .zvo-switch-track', 'outline-style')).toBe('solid');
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

  it.each(tokens.highlights.map((h) => [h.key, h] as const))('colours a swatch keyed %s from the token file in both modes', async (key, h) => {
    const o = await open('/test/specimen.html');
    await o.page.$eval('#swatch', (el, k) => el.setAttribute('data-color-key', k), key);
    for (const mode of ['light', 'dark'] as const) {
      await stamp(o.page, { 'data-mode': mode });
      const [fill, line] = [h[mode].fill, h[mode].line].map(([l, c]) => `oklch(${l} ${c} ${h.hue})`);
      expect([await computed(o.page, '#swatch', 'background-color'), await computed(o.page, '#swatch', 'border-top-color')]).toEqual([fill, line]);
    }
    await finish(o);
  });

  it('applies the token breakpoint: the settings dialog is capped in height from 560 px up', async () => {
    const o = await open('/test/specimen.html');
    const capped = async (width: number) => {
      await o.page.setViewportSize({ width, height: 700 });
      return computed(o.page, '#settings-dialog', 'max-height');
    };
    expect(await capped(560)).toBe('588px');
    expect(await capped(559)).not.toBe('588px');
    await finish(o);
  });

  it('moves nothing under reduced motion, while the same page moves without it', async () => {
    const o = await open('/test/specimen.html');
    const moving = () =>
      o.page.evaluate(() => {
        const found: string[] = [];
        for (const el of Array.from(document.querySelectorAll('*'))) {
          for (const pseudo of [null, '::before', '::after']) {
            const cs = getComputedStyle(el, pseudo);
            const moves = cs.transitionDuration.split(',').some((d) => Number.parseFloat(d) > 0) || cs.animationName !== 'none';
            if (moves) found.push(`${el.tagName.toLowerCase()}${el.className ? `.${String(el.className).split(' ')[0]}` : ''}${pseudo ?? ''}`);
          }
        }
        return found;
      });
    expect(await moving()).toEqual([]);
    await o.page.emulateMedia({ reducedMotion: 'no-preference' });
    expect(await moving()).toEqual(expect.arrayContaining(['span.zvo-switch-track', 'span.zvo-switch-thumb', 'button.zvo-btn']));
    await finish(o);
  });

  it('lets a live style attribute carry only the allowed custom properties', async () => {
    const o = await open('/test/specimen.html');
    expect(await disallowedStyles(o.page)).toEqual([]);
    await o.page.evaluate(() => {
      document.documentElement.style.setProperty('--qw-scripture-size', '20px');
      document.getElementById('chrome')?.style.setProperty('--qw-chrome-room-top', '48px');
    });
    expect(await disallowedStyles(o.page)).toEqual([]);
    expect(await computed(o.page, '#verse', 'font-size')).toBe('20px');
    await o.page.evaluate(() => {
      document.getElementById('verse')?.style.setProperty('color', 'red');
      document.getElementById('chrome')?.style.setProperty('--qw-made-up', '1');
    });
    expect(await disallowedStyles(o.page)).toEqual(['span#verse.qw-v: color', 'div#chrome.qw-chrome: --qw-made-up']);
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
