// The reader's keyboard, presses and landings in a real page: each case here once went wrong.
import { inflateSync } from 'node:zlib';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { control, events, frames, landOn, LAYOUT_GUARD, lastOf, openReader, positionCount, ready, readerSuite, settledAt, SETTLE, type W } from './reader-support';

const { browser, harness } = readerSuite();

const COARSE = { layout: { columns: 1, hover: false, coarse: true } };
const scrollTop = (page: Page) => page.$eval('.qw-scroll', (b) => b.scrollTop);

/** One pixel of the page as it is painted: the first of a 1×1 screenshot, which no row filter changes. */
async function pixel(page: Page, x: number, y: number): Promise<number[]> {
  const png = await page.screenshot({ clip: { x, y, width: 1, height: 1 } });
  const data: Buffer[] = [];
  for (let at = 8; at < png.length; at += 12 + png.readUInt32BE(at)) {
    if (png.toString('ascii', at + 4, at + 8) === 'IDAT') data.push(png.subarray(at + 8, at + 8 + png.readUInt32BE(at)));
  }
  return [...inflateSync(Buffer.concat(data)).subarray(1, 4)];
}

/**
 * Whether the keyboard ring shows along the box's top edge where the page lies under it: the
 * column's own gutter at the edge against the same gutter further down, where no ring is.
 */
async function ringShown(page: Page): Promise<boolean> {
  const { x, top } = await page.evaluate(() => {
    const box = document.querySelector('.qw-scroll')!.getBoundingClientRect();
    const column = document.querySelector('.qw-column')!.getBoundingClientRect();
    return { x: Math.round(column.left + 4), top: Math.floor(box.top) };
  });
  const [edge, inside] = [await pixel(page, x, top + 1), await pixel(page, x, top + 12)];
  return edge.some((v, i) => Math.abs(v - inside[i]!) > 24);
}

const depths = (page: Page) => page.evaluate(() => (window as unknown as W).__reader.events.filter((e) => e[0] === 'depth').length);

describe('the keyboard', () => {
  it('scrolls the text with PageDown, ↓, End and Home from the start, before any click', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await page.waitForSelector('.qw-chapter[data-chapter="1001"]');
    await ready(page);
    await frames(page);
    expect(await page.evaluate(() => document.activeElement?.className)).toBe('qw-scroll');
    expect(await ringShown(page)).toBe(false);
    await page.keyboard.press('PageDown');
    await expect.poll(() => scrollTop(page), SETTLE).toBeGreaterThan(100);
    await page.keyboard.press('Home');
    await expect.poll(() => scrollTop(page), SETTLE).toBe(0);
    await page.keyboard.press('ArrowDown');
    await expect.poll(() => scrollTop(page), SETTLE).toBeGreaterThan(0);
    await page.keyboard.press('End');
    await expect.poll(() => scrollTop(page), SETTLE).toBeGreaterThan(1000);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('enters the text with Tab at the reading place, not at the first link of the band', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 43003016);
    const before = await scrollTop(page);
    // A control before the reader, as the bar's are.
    await page.evaluate(() => {
      const bar = document.createElement('button');
      bar.textContent = 'Bar';
      document.body.prepend(bar);
      bar.focus();
    });
    await page.keyboard.press('Tab');
    expect(await page.evaluate(() => document.activeElement?.className)).toBe('qw-scroll');
    // Drawn over the page the box scrolls, not under it.
    expect(await ringShown(page)).toBe(true);
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const el = document.activeElement!;
      const r = el.getBoundingClientRect();
      const b = document.querySelector('.qw-scroll')!.getBoundingClientRect();
      return { inside: document.querySelector('.qw-column')!.contains(el), shown: r.bottom > b.top && r.top < b.bottom };
    });
    expect(focused).toEqual({ inside: true, shown: true });
    expect(Math.abs((await scrollTop(page)) - before)).toBeLessThan(1);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('presses', () => {
  /** A touch stroke the platform gives no pointer release for: only the touch path sees its end. */
  const stroke = (page: Page, selector: string, dx: number) =>
    page.evaluate(
      ([sel, d]) => {
        const el = [...document.querySelectorAll<HTMLElement>(sel)].find((e) => {
          const r = e.getBoundingClientRect();
          return r.height > 0 && r.top > 0 && r.bottom < innerHeight;
        });
        if (!el) throw new Error(`nothing on screen matches ${sel}`);
        const r = el.getBoundingClientRect();
        const x = r.left + r.width / 2;
        const y = r.top + r.height / 2;
        const touch = (cx: number) => new Touch({ identifier: 1, target: el, clientX: cx, clientY: y });
        el.dispatchEvent(new TouchEvent('touchstart', { bubbles: true, touches: [touch(x)], changedTouches: [touch(x)] }));
        el.dispatchEvent(new TouchEvent('touchend', { bubbles: true, touches: [], changedTouches: [touch(x + d)] }));
      },
      [selector, dx] as const,
    );

  it.each<[string, string, boolean]>([
    ['a selection handle', '.qw-handle', false],
    ['a footnote marker', '.qw-fnref', false],
    ['a cross-reference', '.qw-xref', false],
    ['the chapter-end row', '.qw-chapter-end', false],
    ['the text', '.qw-v[data-v="43003017"]', true],
  ])('a quick sideways touch stroke starting on %s turns the chapter: %s', async (_, selector, turns) => {
    const { page } = await openReader(browser.context, harness.url, COARSE);
    await landOn(page, 43003016, { offset: 0 });
    if (selector === '.qw-handle') {
      await control(page, 'step', 'verse', 1);
      await control(page, 'extendSelection', 1);
      await page.waitForSelector('.qw-handle', { state: 'attached' });
    }
    // Once the band has grown around the landing, a scroll by script is the reader's own.
    await page.waitForSelector('.qw-chapter[data-chapter="43002"]', { state: 'attached' });
    await frames(page, 2);
    if (selector === '.qw-chapter-end') await page.$eval('.qw-chapter[data-chapter="43003"] .qw-chapter-end', (e) => e.scrollIntoView({ block: 'center' }));
    if (selector === '.qw-xref') await page.$eval('.qw-chapter[data-chapter="43003"] .qw-xref', (e) => e.scrollIntoView({ block: 'center' }));
    await frames(page);
    const before = await depths(page);
    await stroke(page, selector, 90);
    expect((await depths(page)) > before).toBe(turns);
    await page.close();
  });

  it('keeps the cursor on a verse through the second press of a double click', async () => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 43003016, { offset: 0 });
    const spot = await page.$eval('.qw-v[data-v="43003016"]:not(:empty)', (r) => {
      const b = r.getClientRects()[0]!;
      return [b.left + 20, b.top + b.height / 2];
    });
    await page.mouse.dblclick(spot[0]!, spot[1]!);
    await expect.poll(async () => lastOf(await events(page), 'card'), SETTLE).toEqual(['card', 43003016]);
    expect(await page.getAttribute('.qw-v[aria-current="true"]', 'data-v')).toBe('43003016');
    await page.close();
  });

  it('opens a footnote as a sheet with its grip, and the text behind it does not scroll until it closes', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, COARSE);
    await landOn(page, 1001001);
    await page.locator('.qw-fnref').first().click();
    const sheet = page.locator('.qw-sheet-half');
    await sheet.waitFor();
    expect(await sheet.evaluate((s) => [s.parentElement === document.body, s.querySelector('.qw-sheet-grip') !== null])).toEqual([true, true]);
    const locked = () => page.evaluate(() => [document.body.classList.contains('zvo-scroll-lock'), getComputedStyle(document.querySelector('.qw-scroll')!).overflowY]);
    expect(await locked()).toEqual([true, 'hidden']);
    const before = await scrollTop(page);
    const box = await page.$eval('.qw-scroll', (b) => b.getBoundingClientRect().toJSON() as DOMRect);
    await page.mouse.move(box.left + box.width / 2, box.top + 40);
    await page.mouse.wheel(0, 600);
    await frames(page, 3);
    expect(await scrollTop(page)).toBe(before);
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    expect(await locked()).toEqual([false, 'auto']);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('landings', () => {
  it('publishes the landed verse as the one shown while the landing stands, also once the place has settled', async () => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 43003016);
    const at = (await events(page)).filter((e) => e[0] === 'position').length;
    // The landing's own scroll settles into one more report of the same place.
    await page.waitForFunction((n) => (window as unknown as W).__reader.events.filter((e) => e[0] === 'position').length > n, at);
    const shown = (await events(page)).filter((e) => e[0] === 'position' && (e[1] as { verseId: number }).verseId === 43003016).map((e) => e[2]);
    expect(shown.length).toBeGreaterThan(1);
    expect(new Set(shown)).toEqual(new Set([43003016]));
    await page.close();
  });

  it.each<[string, string, unknown[]]>([
    ['a typed reference', 'goTo', ['Matthew 6:5-13']],
    ['a jump', 'jumpTo', [40006005, { end: 40006013 }]],
  ])('lands a range from %s on its first verse and washes the whole range', async (_, member, args) => {
    const { page } = await openReader(browser.context, harness.url);
    await ready(page);
    await control(page, member, ...args);
    await page.waitForSelector('.qw-v[data-v="40006005"][data-wash="landing"]', { ...SETTLE, state: 'attached' });
    const washed = await page.$$eval('.qw-v[data-wash="landing"]', (rs) => [...new Set(rs.map((r) => Number(r.getAttribute('data-v'))))]);
    expect(washed).toEqual([5, 6, 7, 8, 9, 10, 11, 12, 13].map((v) => 40006000 + v));
    expect(lastOf(await events(page), 'position')?.[1]).toMatchObject({ verseId: 40006005 });
    await page.close();
  });

  it('lands a whole long chapter from its first part and washes its later parts as they come', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 1001001);
    await control(page, 'jumpTo', 19119001, { end: 19119176 });
    // The landing stands while the rest of the psalm is still to come.
    await page.waitForFunction(() => document.querySelector('.qw-chapter[data-chapter="19119"][data-partial] .qw-v[data-v="19119001"][data-wash="landing"]') !== null, null, {
      ...SETTLE,
      polling: 'raf',
    });
    await page.waitForSelector('.qw-chapter[data-chapter="19119"]:not([data-partial]) .qw-chapter-end', { ...SETTLE, state: 'attached' });
    const washed = await page.$$eval('.qw-v[data-wash="landing"]', (rs) => new Set(rs.map((r) => Number(r.getAttribute('data-v')))).size);
    expect(washed).toBe(176);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('keeps the verse at the top still while a late cross-reference line arrives above it', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { crossRefsDelayMs: 4000 });
    await landOn(page, 43014001);
    // The reader scrolls by hand until John 14:20 is near the top, below the heading at 14:15.
    const top = await page.evaluate(() => {
      const box = document.querySelector<HTMLElement>('.qw-scroll')!;
      const run = document.querySelector('.qw-v[data-v="43014020"]:not(:empty)')!;
      box.scrollTop += run.getBoundingClientRect().top - box.getBoundingClientRect().top - 60;
      return run.getBoundingClientRect().top;
    });
    await frames(page, 3);
    const still = await page.evaluate(() => document.querySelector('.qw-chapter[data-chapter="43014"] .qw-cross') === null);
    expect(still).toBe(true);
    await page.waitForSelector('.qw-chapter[data-chapter="43014"] .qw-cross', { timeout: 15_000 });
    await frames(page, 2);
    const after = await page.$eval('.qw-v[data-v="43014020"]:not(:empty)', (r) => r.getBoundingClientRect().top);
    expect(Math.abs(after - top)).toBeLessThan(1);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('taps and Focus', () => {
  const NOTE_ON_17 = [{ id: 'n', anchor: { scope: 'verse', anchor: { verseId: 43003017, quote: '', contentSha256: '', span: null } }, body: { kind: 'text', text: 'x' }, updatedAt: 1, deleted: false, stale: false }];

  it('opens the verse sheet at its note from a tap on the margin glyph', async () => {
    const { page } = await openReader(browser.context, harness.url, { notes: NOTE_ON_17, ...COARSE });
    await landOn(page, 43003016, { offset: 0 });
    await page.waitForSelector('.qw-v[data-v="43003017"][data-margin-mark="note"]', { state: 'attached' });
    const spot = await page.$eval('.qw-v[data-v="43003017"][data-margin-mark]', (r) => {
      const line = r.getClientRects()[0]!;
      return [r.closest('p')!.getBoundingClientRect().left - 14, line.top + line.height / 2];
    });
    await page.mouse.click(spot[0]!, spot[1]!);
    expect(lastOf(await events(page), 'sheet')).toEqual(['sheet', 43003017, { at: 'note' }]);
    await page.close();
  });

  it.each<[string, boolean, [string, ...unknown[]] | undefined]>([
    ['with a cursor clears it', true, ['card', null]],
    ['without one toggles the bars', false, ['chrome']],
  ])('a tap in the gutter beside the text %s', async (_, withCursor, said) => {
    const { page } = await openReader(browser.context, harness.url, { ...COARSE, prefs: { 'read.tapToToggleChrome': true } });
    await landOn(page, 43003016, { offset: 0 });
    if (withCursor) {
      await control(page, 'step', 'verse', 1);
      await page.waitForSelector('.qw-v[aria-current="true"]', { state: 'attached' });
    }
    const spot = await page.$eval('.qw-column', (c) => {
      const r = c.getBoundingClientRect();
      return [r.left + 4, r.top + r.height / 2];
    });
    await page.mouse.click(spot[0]!, Math.min(spot[1]!, 400));
    const last = (await events(page)).filter((e) => e[0] === 'card' || e[0] === 'chrome').at(-1);
    expect(last).toEqual(said);
    await page.close();
  });

  it('keeps the text where it was on the screen when Focus moves the box', async () => {
    const { page } = await openReader(browser.context, harness.url);
    // As the frame's bars do: the box starts lower and moves up when Focus hides them.
    await page.evaluate(() => {
      const sheet = document.styleSheets[0]!;
      sheet.insertRule('.qw-harness { box-sizing: border-box; padding-top: 80px; }', sheet.cssRules.length);
      sheet.insertRule('.qw-harness:has(.qw-surface[data-focus="true"]) { padding-top: 0; }', sheet.cssRules.length);
    });
    await landOn(page, 43003016);
    const top = () => page.$eval('.qw-v[data-v="43003016"]:not(:empty)', (r) => r.getBoundingClientRect().top);
    const before = await top();
    await page.evaluate(() => (window as unknown as { __reader: { setFocus: (f: boolean) => void } }).__reader.setFocus(true));
    await page.waitForSelector('.qw-surface[data-focus="true"]', { state: 'attached' });
    await frames(page, 2);
    expect(Math.abs((await top()) - before)).toBeLessThan(1);
    await page.close();
  });

  it('ends a landing wash when a second jump lands, and washes the second place', async () => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 43003001);
    await control(page, 'goToVerse', 43003016, { wash: true });
    await page.waitForSelector('.qw-v[data-v="43003016"][data-wash="landing"]', { state: 'attached' });
    await control(page, 'goToVerse', 43003020, { wash: true });
    await page.waitForSelector('.qw-v[data-v="43003020"][data-wash="landing"]', { state: 'attached' });
    expect(await page.$$eval('.qw-v[data-wash]', (rs) => [...new Set(rs.map((r) => r.getAttribute('data-v')))])).toEqual(['43003020']);
    await page.close();
  });
});

describe('reads and writes of the page', () => {
  it('never reads layout after writing the page in the same task: first paint mid-chapter, a turn, a far jump, a band extension', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { opening: { verseId: 19119050, offset: 0.4 } }, LAYOUT_GUARD);
    const forced = () => page.evaluate(() => (window as unknown as { __layoutGuard: { forced: string[] } }).__layoutGuard.forced);
    await settledAt(page, 19119050, 0);
    await page.waitForSelector('.qw-chapter[data-chapter="19123"]', { state: 'attached' });
    await frames(page);
    expect(await forced()).toEqual([]);
    let before = await positionCount(page);
    await control(page, 'step', 'chapter', 1);
    await settledAt(page, 19120001, before);
    expect(await forced()).toEqual([]);
    await landOn(page, 43003016);
    await page.waitForSelector('.qw-chapter[data-chapter="43002"]', { state: 'attached' });
    expect(await forced()).toEqual([]);
    before = await positionCount(page);
    await page.evaluate(() => {
      document.querySelector<HTMLElement>('.qw-scroll')!.scrollTop = 5;
    });
    await page.waitForSelector('.qw-chapter[data-chapter="43001"]', { state: 'attached', timeout: 15_000 });
    await frames(page, 3);
    expect(await forced()).toEqual([]);
    // Turns on through the band, which lays out the chapters after them at idle.
    await landOn(page, 43003001, { offset: 0 });
    for (const chapter of [4, 5, 6, 7]) {
      before = await positionCount(page);
      await control(page, 'step', 'chapter', 1);
      await page.waitForFunction(
        ([v, n]) => (window as unknown as W).__reader.events.filter((e) => e[0] === 'position').slice(n).some((e) => (e[1] as { verseId?: number }).verseId === v),
        [43000001 + chapter * 1000, before] as const,
        SETTLE,
      );
      await page.waitForSelector(`.qw-chapter[data-chapter="${43001 + chapter}"]`, { state: 'attached', timeout: 15_000 });
    }
    await frames(page, 3);
    expect(await forced()).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('what each frame shows', () => {
  /**
   * Samples where the first line of `verseId` stands in the box just before each frame paints: a
   * resize observer's callback runs after the frame's animation callbacks and layout, so a
   * one-pixel element resized in each frame brings one callback per frame.
   */
  const sampler = (verseId: number) => `(() => { const start = () => {
    const seen = [];
    let on = true;
    const tick = document.createElement('div');
    tick.className = 'qw-frame-tick';
    document.body.appendChild(tick);
    let n = 0;
    const ro = new ResizeObserver(() => {
      const run = document.querySelector('.qw-v[data-v="${verseId}"]:not(:empty)');
      const box = document.querySelector('.qw-scroll');
      if (run && box) seen.push(Math.round(run.getBoundingClientRect().top - box.getBoundingClientRect().top));
    });
    ro.observe(tick);
    const frame = () => {
      tick.style.width = (++n % 2) + 1 + 'px';
      if (on) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    window.__stop = () => { on = false; ro.disconnect(); tick.remove(); return seen; };
  }; if (document.body) start(); else document.addEventListener('DOMContentLoaded', start); })();`;
  /** How many places the verse was painted at, from its first frame until the reader settled. */
  const places = async (page: Page) => {
    await frames(page, 3);
    const seen = await page.evaluate(() => (window as unknown as { __stop: () => number[] }).__stop());
    return seen.length === 0 ? 0 : new Set(seen).size;
  };

  it('paints a start in the middle of a chapter at its place from the first frame', async () => {
    const { page } = await openReader(browser.context, harness.url, { opening: { verseId: 19119050, offset: 0.4 } }, sampler(19119050));
    await settledAt(page, 19119050, 0);
    expect(await places(page)).toBe(1);
    await page.close();
  });

  it.each<[string, number]>([
    ['in the middle of a chapter', 43003016],
    ['on the last verse of a chapter', 43003036],
    ['into a short chapter', 45008017],
  ])('paints a far jump %s at its place from the first frame', async (_, verse) => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 1001001);
    await page.evaluate(sampler(verse));
    const before = await positionCount(page);
    await control(page, 'goToVerse', verse, {});
    await settledAt(page, verse, before);
    expect(await places(page)).toBe(1);
    await page.close();
  });

  // A far jump brings its chapter alone first, with nothing below its end yet; the rest of the
  // band, and a landing there once it is in, must find the verse where that first frame put it.
  it.each<[string, number]>([
    ['John 3', 43003036],
    ['John 5', 43005047],
  ])('lands a far jump on the last verse of %s where a jump inside the band puts it', async (_, verse) => {
    const { page } = await openReader(browser.context, harness.url);
    const top = () =>
      page.evaluate((v) => {
        const run = document.querySelector(`.qw-v[data-v="${v}"]:not(:empty)`)!;
        return Math.round(run.getBoundingClientRect().top - document.querySelector('.qw-scroll')!.getBoundingClientRect().top);
      }, verse);
    await landOn(page, 1001001);
    await landOn(page, verse);
    const far = await top();
    // Away within the band (its chapter's first verse), and back.
    await landOn(page, Math.floor(verse / 1000) * 1000 + 1);
    await landOn(page, verse);
    expect(await top()).toBe(far);
    await page.close();
  });

  /**
   * Lands on the band's last chapter and, as soon as the landing is said, turns on from it, before
   * the band can lay out a chapter ahead: the turn leaves the band. Answers the band it left and
   * the element of the chapter turned away from.
   */
  const turnPastTheBand = (page: Page, lastVerse: number) =>
    page.evaluate(
      (v) =>
        new Promise<number[]>((resolve) => {
          const c = (window as unknown as W).__reader.controller as unknown as {
            subscribe(l: () => void): () => void;
            getSnapshot(): { verse: number | null };
            goToVerse(v: number, o: object): void;
            step(u: string, d: number): void;
          };
          const off = c.subscribe(() => {
            if (c.getSnapshot().verse !== v) return;
            off();
            const band = [...document.querySelectorAll('.qw-slot')].map((x) => Number(x.getAttribute('data-seq')));
            (window as unknown as { __left: Element | null }).__left = document.querySelector(`.qw-chapter[data-chapter="${Math.floor(v / 1000)}"]`);
            c.step('chapter', 1);
            resolve(band);
          });
          c.goToVerse(v, { offset: 0 });
        }),
      lastVerse,
    );
  // Genesis: seq = chapter - 1.
  const lastOfBand = async (page: Page) => Math.max(...(await page.$$eval('.qw-slot', (ss) => ss.map((x) => Number(x.getAttribute('data-seq'))))));

  // Turns from the band's last chapter onto the one past it: never painted between, landed at its top with one place.
  const turnOnPastTheBand = async (page: Page, last: number) => {
    const target = 1_000_000 + (last + 2) * 1000 + 1;
    await page.evaluate(sampler(target));
    const before = await positionCount(page);
    expect(await turnPastTheBand(page, 1_000_000 + (last + 1) * 1000 + 1)).not.toContain(last + 1);
    await settledAt(page, target, before);
    expect(await places(page)).toBe(1);
  };

  it('paints a turn that leaves the band at the top of its chapter from the first frame', async () => {
    // A page that is never idle reads nothing ahead, so the chapter past the band is not in hand.
    const { page } = await openReader(browser.context, harness.url, {}, 'window.requestIdleCallback = () => 0; window.cancelIdleCallback = () => {};');
    await landOn(page, 1001001);
    const last = await lastOfBand(page);
    await turnOnPastTheBand(page, last);
    // The band was rebuilt around the chapter turned to.
    expect(await page.evaluate(() => (window as unknown as { __left: Element }).__left.isConnected)).toBe(false);
    await page.close();
  });

  it('takes a chapter read ahead into the band on a turn past its end, keeping what it holds, with no move', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 1001001);
    const last = await lastOfBand(page);
    // The chapter after the band has been read ahead.
    await page.waitForFunction((c) => (window as unknown as W).__reader.engine.calls.includes(`getChapter 1:${c}`), last + 2, SETTLE);
    await frames(page, 3);
    await turnOnPastTheBand(page, last);
    expect(await page.evaluate(() => (window as unknown as { __left: Element }).__left.isConnected)).toBe(true);
    expect(await page.$$eval('.qw-slot', (ss) => ss.map((x) => Number(x.getAttribute('data-seq'))))).toEqual(expect.arrayContaining([0, last, last + 1]));
    expect(problems).toEqual([]);
    await page.close();
  });

  it('lays out the chapters after the one read at idle, so turn after turn lands inside the band without a move', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 1001001, { offset: 0 });
    const band = () => page.$$eval('.qw-slot', (ss) => ss.filter((x) => x.querySelector('.qw-chapter')).map((x) => Number(x.getAttribute('data-seq'))));
    // Genesis: seq = chapter - 1.
    const laidOut = (seq: number) => page.waitForFunction((c) => document.querySelector(`.qw-slot[data-seq="${c}"] .qw-chapter`) !== null, seq, SETTLE);
    for (let chapter = 2; chapter <= 12; chapter++) {
      await laidOut(chapter);
      const target = 1_000_000 + chapter * 1000 + 1;
      await page.evaluate(`window.__left = document.querySelector('.qw-chapter[data-chapter="${1000 + chapter - 1}"]');`);
      const before = await positionCount(page);
      await control(page, 'step', 'chapter', 1);
      await page.waitForFunction(
        ([v, n]) => (window as unknown as W).__reader.events.filter((e) => e[0] === 'position').slice(n).some((e) => (e[1] as { verseId?: number }).verseId === v),
        [target, before] as const,
        SETTLE,
      );
      // The chapter turned away from is the same element: the band was not rebuilt.
      expect(await page.evaluate(() => (window as unknown as { __left: Element }).__left.isConnected)).toBe(true);
      // From the landing on, the chapters laid out ahead below and those trimmed above move nothing.
      await page.evaluate(sampler(target));
      await laidOut(chapter + 1);
      await frames(page, 2);
      expect(await places(page)).toBe(1);
    }
    const held = await band();
    expect(held.length).toBeLessThanOrEqual(9);
    expect(held).toEqual(expect.arrayContaining([11, 12]));
    expect(problems).toEqual([]);
    await page.close();
  });
});
