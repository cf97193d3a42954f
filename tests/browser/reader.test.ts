import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ANGLE, NON_BMP } from '../support/chapters';
import { expectAccessible } from './axe';
import {
  control,
  events,
  frames,
  landOn,
  lastOf,
  openReader,
  positionCount,
  PSALM_1,
  ready,
  readerSuite,
  settledAt,
  SETTLE,
  slots,
  type W,
} from './reader-support';

const { browser, harness } = readerSuite();

describe('the reading surface', () => {
  it('opens Psalm 3 as 3–7 at 3:1, then adds Psalm 2 above while the text stays put', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { opening: { verseId: 19003001, offset: 0 }, delays: { '19:2': 400 } });
    await page.waitForFunction(() => document.querySelectorAll('.qw-slot .qw-chapter').length === 5);
    expect((await slots(page)).filter(([, ok]) => ok).map(([s]) => s)).toEqual([2, 3, 4, 5, 6].map((n) => PSALM_1 + n));
    expect((await events(page)).find((e) => e[0] === 'position')?.[1]).toEqual({ verseId: 19003001, offset: 0 });
    const run = await page.$('#v-19003001');
    const top = await run!.evaluate((el) => el.getBoundingClientRect().top);
    await page.waitForSelector('.qw-slot:first-child .qw-chapter[data-chapter="19002"]');
    const [again, kept] = await run!.evaluate((el) => [el.getBoundingClientRect().top, el.isConnected] as const);
    expect(kept).toBe(true);
    expect(Math.abs(again - top)).toBeLessThan(1);
    expect((await slots(page)).map(([s]) => s)).toEqual([1, 2, 3, 4, 5, 6].map((n) => PSALM_1 + n));
    expect(problems).toEqual([]);
    await page.close();
  });

  it('renders every fixture with text-only runs, no style attribute and verses one space apart', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    const starts = [1001001, 19001001, 19009001, 19023001, 19115001, 19119001, 19121001, 43003001, 43005001, 43014001, 66022001];
    for (const v of starts) {
      await landOn(page, v);
      const bad = await page.evaluate(() => {
        const out: string[] = [];
        for (const run of document.querySelectorAll('.qw-v')) if ([...run.childNodes].some((n) => n.nodeType !== Node.TEXT_NODE)) out.push(`run ${run.getAttribute('data-v')}`);
        // The surface writes two styles: the height of its spacer, a fraction of a pixel, and of the runway below the band.
        if (document.querySelector('.qw-surface [style]:not(.qw-nudge, .qw-runway)')) out.push('style');
        for (const p of document.querySelectorAll('p.qw-p')) {
          const segs = [...p.querySelectorAll(':scope > .qw-seg')];
          segs.forEach((s, i) => {
            if (i === 0) return;
            const same = s.querySelector('.qw-v')!.getAttribute('data-v') === segs[i - 1]!.querySelector('.qw-v')!.getAttribute('data-v');
            const gap = s.previousSibling;
            const text = gap && gap.nodeType === Node.TEXT_NODE ? gap.textContent : null;
            if (text !== (same ? null : ' ')) out.push(`gap before ${s.querySelector('.qw-v')!.getAttribute('data-v')}`);
          });
        }
        return out;
      });
      expect(bad, `at ${v}`).toEqual([]);
      // Headings, poetry, footnotes and the words of Christ, each fixture in both themes.
      await expectAccessible(page, `the reader at ${v}`);
    }
    expect(problems).toEqual([]);
    await page.close();
  });

  it('holds the first verse that begins below the top inset when the text size steps', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 19119001);
    // Put the top inset just above the second line of a poetry verse: that verse began above it,
    // so the verse after it is the one held.
    const held = await page.evaluate(() => {
      const box = document.querySelector<HTMLElement>('.qw-scroll')!;
      const inset = Number.parseFloat(getComputedStyle(box).paddingTop) || 0;
      const lines = (v: string) => [...document.querySelectorAll(`.qw-v[data-v="${v}"]`)].filter((r) => r.textContent).map((r) => r.getBoundingClientRect());
      const straddling = '19119020';
      const [first, second] = lines(straddling);
      box.scrollTop += second!.top - 2 - (box.getBoundingClientRect().top + inset);
      if (first!.top >= second!.top) throw new Error('the verse is not on two lines');
      return '19119021';
    });
    await frames(page);
    const gapOf = (v: string) => page.evaluate((id) => document.querySelector(`.qw-v[data-v="${id}"]`)!.getBoundingClientRect().top - document.querySelector('.qw-scroll')!.getBoundingClientRect().top, v);
    const before = await gapOf(held);
    await control(page, 'holdPlace');
    // As the frame steps the size: the property on the root, then the preference.
    await page.evaluate(() => {
      document.documentElement.style.setProperty('--qw-scripture-size', '26px');
      (window as unknown as W).__reader.setPrefs({ 'read.scriptureSize': 26 });
    });
    await page.waitForFunction(() => getComputedStyle(document.querySelector('.qw-v')!).fontSize === '26px');
    await expect.poll(() => gapOf(held), SETTLE).toBeCloseTo(before, 0);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('extends and trims past nine chapters while the text under the eye moves only with the scroll', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { opening: { verseId: 40001001, offset: 0 } });
    await page.waitForSelector('.qw-chapter[data-chapter="40005"]');
    const MATTHEW_1 = 929;
    let trimmed = false;
    const drift: number[] = [];
    for (let i = 0; i < 120 && !trimmed; i++) {
      const moved = await page.evaluate(async () => {
        const box = document.querySelector('.qw-scroll')!;
        const b = box.getBoundingClientRect();
        const run = [...document.querySelectorAll<HTMLElement>('.qw-v')].find((r) => r.textContent && r.getBoundingClientRect().top > b.top + 100)!;
        const top = run.getBoundingClientRect().top;
        const from = box.scrollTop;
        box.scrollTop = from + 300;
        const asked = box.scrollTop - from;
        // Until the scroll was handled and every chapter the band asked for has been drawn.
        for (let f = 0; f < 2; f++) await new Promise((r) => requestAnimationFrame(r));
        while (![...document.querySelectorAll('.qw-slot')].every((s) => s.querySelector('.qw-chapter'))) await new Promise((r) => requestAnimationFrame(r));
        // Read as the next frame paints it: a resize observer's callback runs after the frame's
        // measure and layout, so it sees what is drawn, not a commit still waiting for its measure.
        return await new Promise<number>((r) => {
          const tick = document.createElement('div');
          document.body.appendChild(tick);
          const ro = new ResizeObserver(() => {
            ro.disconnect();
            tick.remove();
            // A run that left the document was re-rendered: scripture must never be.
            r(run.isConnected ? top - asked - run.getBoundingClientRect().top : Infinity);
          });
          ro.observe(tick);
        });
      });
      drift.push(Math.abs(moved));
      const band = await slots(page);
      trimmed = band[0]![0] > MATTHEW_1 && band.length === 9;
    }
    expect(trimmed).toBe(true);
    expect(Math.max(...drift)).toBeLessThan(1);
    expect(problems).toEqual([]);
    await page.close();
  });

});

describe('going places', () => {
  it('says the beginning of the Bible from Genesis 1, and keeps history A, B, Back, Forward, Back', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 1001001);
    await control(page, 'step', 'chapter', -1);
    expect(lastOf(await events(page), 'notice')).toEqual(['notice', 'This is the beginning of the Bible.']);
    await landOn(page, 43003016);
    await control(page, 'back');
    await page.waitForFunction(() => ((window as unknown as W).__reader.events.filter((e) => e[0] === 'position').at(-1)?.[1] as { verseId?: number } | undefined)?.verseId === 1001001);
    await control(page, 'forward');
    await page.waitForFunction(() => ((window as unknown as W).__reader.events.filter((e) => e[0] === 'position').at(-1)?.[1] as { verseId?: number } | undefined)?.verseId === 43003016);
    await control(page, 'back');
    await page.waitForFunction(() => ((window as unknown as W).__reader.events.filter((e) => e[0] === 'position').at(-1)?.[1] as { verseId?: number } | undefined)?.verseId === 1001001);
    expect(await control(page, 'currentReference')).toBe('Genesis 1:1');
    expect(problems).toEqual([]);
    await page.close();
  });

  it.each<[string, Record<string, unknown>, number | null, string | null]>([
    ['jumps to the stored place', { position: 43003016 }, 43003016, null],
    ['does nothing without one', {}, null, null],
    ['names a refused read', { positionRefused: 'the store is locked' }, null, 'That place could not be opened: the store is locked'],
  ])('continuing where the reader left off %s', async (_, options, lands, said) => {
    const { page, problems } = await openReader(browser.context, harness.url, options);
    await landOn(page, 1001001);
    const before = await positionCount(page);
    await control(page, 'continueReading');
    if (lands !== null) await settledAt(page, lands, before);
    if (said !== null) await page.waitForFunction((s) => [...document.querySelectorAll('.qw-unreadable-reason')].some((e) => e.textContent === s), said);
    expect((lastOf(await events(page), 'position')?.[1] as { verseId: number }).verseId).toBe(lands ?? 1001001);
    expect(await page.$$eval('.qw-unreadable-reason', (els) => els.length)).toBe(said === null ? 0 : 1);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('keeps John 3:16 where it landed from a fresh start while John 2 and then John 1 arrive late above it', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { delays: { '43:2': 1500, '43:1': 1500 } });
    // A tall box leaves the landing within one box height of the top, so the band is seeded above it.
    await page.setViewportSize({ width: 1000, height: 1400 });
    await ready(page);
    await control(page, 'goToVerse', 43003016, { push: true, wash: true });
    const gap = () =>
      page.evaluate(() => document.querySelector('#v-43003016')!.getBoundingClientRect().top - document.querySelector('.qw-scroll')!.getBoundingClientRect().top);
    // Landed, with John 2 asked for above and not yet answered.
    await page.waitForFunction(
      () =>
        document.querySelector('.qw-slot:first-child[data-seq="998"]:empty') !== null &&
        (window as unknown as W).__reader.events.some((e) => e[0] === 'position' && (e[1] as { verseId?: number } | null)?.verseId === 43003016),
      undefined,
      SETTLE,
    );
    const landed = await gap();
    expect(landed).toBeGreaterThan(0);
    expect(landed).toBeLessThan(1400 / 2);
    await page.waitForSelector('.qw-slot:first-child .qw-chapter[data-chapter="43002"]', SETTLE);
    await frames(page);
    expect(Math.abs((await gap()) - landed)).toBeLessThan(1);
    // The reader scrolls up a little: John 1 comes in above and the verse moves only by that scroll.
    await page.evaluate(() => {
      document.querySelector('.qw-scroll')!.scrollTop -= 10;
    });
    await page.waitForSelector('.qw-slot[data-seq="997"] .qw-chapter[data-chapter="43001"]', { ...SETTLE, state: 'attached' });
    await frames(page);
    expect(Math.abs((await gap()) - (landed + 10))).toBeLessThan(1);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('settles a landing near the top of a chapter only once the chapter added above it has arrived and the text is kept', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { delays: { '43:2': 600 } });
    await landOn(page, 43003016, { offset: 0 });
    expect((await slots(page))[0]).toEqual([998, true]);
    const at = await page.evaluate(() => {
      const box = document.querySelector('.qw-scroll')!.getBoundingClientRect();
      const top = document.querySelector('#v-43003016')!.getBoundingClientRect().top;
      return [top - box.top, box.height];
    });
    expect(at[0]).toBeGreaterThan(0);
    expect(at[0]).toBeLessThan(at[1]! / 2);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('lands John 5:4 on 5:3 and records 5:3 once still', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await page.clock.install();
    await ready(page);
    await control(page, 'goToVerse', 43005004, {});
    await page.waitForSelector('.qw-chapter[data-chapter="43005"]');
    await page.clock.runFor(100);
    expect(lastOf(await events(page), 'position')?.[1]).toEqual({ verseId: 43005003, offset: 0 });
    await page.evaluate(() => document.querySelector('.qw-scroll')!.dispatchEvent(new Event('scroll')));
    await page.clock.runFor(600);
    expect(await page.evaluate(() => (window as unknown as W).__reader.engine.calls.filter((c) => c.startsWith('setPosition')))).toEqual(['setPosition 43005003']);
    expect(problems).toEqual([]);
    await page.close();
  });

  it.each<[string, Record<string, unknown>, number, string]>([
    ['a slow book list says it is preparing after 250 ms', { booksSilent: true }, 300, 'Preparing the text…'],
    ['a silent book list fails after 10 s', { booksSilent: true }, 10_100, 'The reader could not be opened: The book list did not load. The source never answered.'],
    ['a refused book list names its reason', { booksRefused: 'the content is not verified' }, 50, 'The reader could not be opened: the content is not verified'],
    ['a silent chapter fails after 10 s', { opening: { verseId: 43003001, offset: 0 }, silent: ['43:3'] }, 10_100, 'This chapter could not be read: John 3 did not load. The source never answered.'],
    ['a refused chapter names the source', { opening: { verseId: 43003001, offset: 0 }, refuse: ['43:3'] }, 100, 'This chapter could not be read: the chapter 43:3 is locked'],
  ])('%s', async (_, options, wait, said) => {
    const { page } = await openReader(browser.context, harness.url, options);
    // The installed clock runs until paused, and a loaded machine can carry a running one past
    // 250 ms before the first look: it stands still from before the reload. The clock is the
    // browser's, so the pages after this one get it running again.
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    try {
      await page.reload();
      await page.waitForSelector('.qw-surface');
      const early = await page.$$eval('.qw-unreadable-reason', (els) => els.map((e) => e.textContent));
      if (wait >= 250) expect(early).toEqual([]);
      await page.clock.runFor(wait);
      await page.waitForFunction((s) => [...document.querySelectorAll('.qw-unreadable-reason')].some((e) => e.textContent === s), said);
    } finally {
      await page.clock.resume();
    }
    await page.close();
  });
});

describe('keys and touch', () => {
  const cursorState = (page: Page) =>
    page.evaluate(() => {
      const cur = document.querySelector('.qw-v[aria-current="true"]');
      return [cur?.getAttribute('data-v') ?? null, cur?.getAttribute('aria-label') ?? null, document.querySelectorAll('[data-cursor="true"]').length > 0];
    });

  it('walks the cursor by verse, extends it, pages, and Escape clears it', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 43003016);
    await control(page, 'step', 'verse', 1);
    await expect.poll(() => cursorState(page), SETTLE).toEqual(['43003016', 'John 3, verse 16', true]);
    await control(page, 'step', 'verse', 1);
    await expect.poll(async () => (await cursorState(page))[0], SETTLE).toBe('43003017');
    await control(page, 'extendSelection', 1);
    await expect.poll(async () => (await cursorState(page))[1], SETTLE).toBe('John 3, verses 17 to 18');
    const before = await page.$eval('.qw-scroll', (b) => b.scrollTop);
    await control(page, 'page', 1);
    expect(await page.$eval('.qw-scroll', (b) => b.scrollTop)).toBeGreaterThan(before + 100);
    await page.focus('.qw-v[aria-current="true"]');
    await page.keyboard.press('Escape');
    await expect.poll(() => cursorState(page), SETTLE).toEqual([null, null, false]);
    expect(lastOf(await events(page), 'card')).toEqual(['card', null]);
    expect(problems).toEqual([]);
    await page.close();
  });

  // A quick stroke: its duration stays well inside the swipe's limit however busy the machine is.
  const touch = (page: Page, from: [number, number], to: [number, number]) =>
    page.evaluate(
      ([a, b]) => {
        const el = document.elementFromPoint(a[0], a[1])!;
        const ev = (type: string, x: number, y: number) =>
          el.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerType: 'touch', clientX: x, clientY: y, isPrimary: true }));
        ev('pointerdown', a[0], a[1]);
        ev('pointerup', b[0], b[1]);
      },
      [from, to] as const,
    );

  it.each<[string, [number, number], boolean]>([
    ['70 across and 30 down turns the chapter', [-70, 30], true],
    ['70 across and 45 down does not', [-70, 45], false],
  ])('a swipe of %s', async (_, [dx, dy], turns) => {
    const { page } = await openReader(browser.context, harness.url, { layout: { columns: 1, hover: false, coarse: true } });
    await landOn(page, 43003001, { offset: 0 });
    const r = await page.$eval('.qw-scroll', (c) => c.getBoundingClientRect().toJSON() as DOMRect);
    const x = r.left + r.width / 2;
    const y = r.top + 200;
    const before = await positionCount(page);
    await touch(page, [x, y], [x + dx, y + dy]);
    // The release decides at once: a turn has been asked for by the time the stroke returns.
    if (turns) await settledAt(page, 43004001, before);
    else await frames(page);
    const at = (lastOf(await events(page), 'position')?.[1] as { verseId: number }).verseId;
    expect(at === 43004001).toBe(turns);
    await page.close();
  });

  it('puts selection handles at the edges of a cursor of several verses on a coarse pointer, between segments', async () => {
    const { page } = await openReader(browser.context, harness.url, { layout: { columns: 1, hover: false, coarse: true } });
    await landOn(page, 43003016);
    await control(page, 'step', 'verse', 1);
    expect(await page.$$('.qw-handle')).toHaveLength(0);
    await control(page, 'extendSelection', 1);
    await control(page, 'extendSelection', 1);
    const handles = () =>
      page.$$eval('.qw-handle', (hs) =>
        hs.map((h) => [h.getAttribute('data-edge'), h.getAttribute('aria-label'), h.parentElement!.tagName, h.closest('.qw-v') === null, (h.nextElementSibling ?? h.previousElementSibling)?.querySelector('.qw-v')?.getAttribute('data-v')]),
      );
    await expect.poll(handles, SETTLE).toEqual([
      ['start', 'Selection start', 'P', true, '43003016'],
      ['end', 'Selection end', 'P', true, '43003018'],
    ]);
    await page.close();
  });

  it('selects a verse by a tap just past its last word, and a second tap clears it', async () => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 43003016, { offset: 0 });
    // The last verse of a paragraph whose last line ends short, with no footnote marker after it.
    const spot = await page.evaluate(() => {
      const box = document.querySelector('.qw-scroll')!.getBoundingClientRect();
      for (const p of document.querySelectorAll('p.qw-p')) {
        const seg = p.lastElementChild;
        const run = seg?.querySelector('.qw-v');
        if (!run?.textContent || seg!.querySelector('.qw-fnref')) continue;
        const last = [...run.getClientRects()].at(-1)!;
        if (last.top < box.top + 20 || last.bottom > box.bottom - 20 || last.right > p.getBoundingClientRect().right - 40) continue;
        return [last.right + 8, last.top + last.height / 2, Number(run.getAttribute('data-v'))];
      }
      throw new Error('no short line on screen');
    });
    await page.mouse.click(spot[0]!, spot[1]!);
    expect(lastOf(await events(page), 'card')).toEqual(['card', Number(spot[2])]);
    await page.mouse.click(spot[0]!, spot[1]!);
    expect(lastOf(await events(page), 'card')).toEqual(['card', null]);
    await page.close();
  });
});

const registryText = (page: Page, name: string) =>
  page.evaluate((n) => {
    const h = (CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get(n);
    return h ? [...h].map((r) => r.toString()) : null;
  }, name);

function selectText(page: Page, from: { v: number; at: string | number; num?: boolean; heading?: boolean }, to: { v: number; at: string | number; heading?: boolean }) {
  return page.evaluate(
    ([a, b]) => {
      const point = (p: { v: number; at: string | number; num?: boolean; heading?: boolean }): [Node, number] => {
        if (p.heading) {
          const h = document.querySelector('h3.qw-hdg')!.firstChild!;
          return [h, Number(p.at)];
        }
        if (p.num) {
          const run = document.querySelector(`.qw-v[data-v="${p.v}"]`)!;
          return [run.previousElementSibling!.firstChild!, 0];
        }
        const run = [...document.querySelectorAll(`.qw-v[data-v="${p.v}"]`)].find((r) => r.textContent)!;
        const t = run.firstChild as Text;
        return [t, typeof p.at === 'number' ? p.at : t.data.indexOf(p.at)];
      };
      const r = document.createRange();
      r.setStart(...point(a));
      r.setEnd(...point(b));
      const sel = document.getSelection()!;
      sel.removeAllRanges();
      sel.addRange(r);
    },
    [from, to] as const,
  );
}
const selectionCount = (page: Page) => page.evaluate(() => (window as unknown as W).__reader.events.filter((e) => e[0] === 'selection').length);
/** Makes the selection and answers what the watch reported for it (each case here changes what it reports). */
async function selectAndRead(page: Page, from: Parameters<typeof selectText>[1], to: Parameters<typeof selectText>[2]) {
  const before = await selectionCount(page);
  await selectText(page, from, to);
  await page.waitForFunction((n) => (window as unknown as W).__reader.events.filter((e) => e[0] === 'selection').length > n, before);
  return lastOf(await events(page), 'selection')?.[1];
}

describe('selections', () => {
  it('counts a non-BMP character as one, clamps a verse number, and starts a heading selection at its first verse', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { chapters: { '64:1': { status: 'ok', value: NON_BMP } } });
    await landOn(page, 64001001);
    const picked = await selectAndRead(page, { v: 64001001, at: 'to' }, { v: 64001002, at: 8 });
    const text = NON_BMP.blocks[0]!.segments[1]!.text;
    expect(picked).toEqual({ startVerseId: 64001001, endVerseId: 64001002, startOffset: text.indexOf('to') - 1, endOffset: 8 });
    await landOn(page, 43003001);
    expect(await selectAndRead(page, { v: 43003003, at: 0, num: true }, { v: 43003005, at: 4 })).toEqual({ startVerseId: 43003003, endVerseId: 43003005, startOffset: 0, endOffset: 4 });
    expect(await selectAndRead(page, { v: 0, at: 2, heading: true }, { v: 43003002, at: 3 })).toMatchObject({ startVerseId: 43003001, startOffset: null, endVerseId: 43003002, endOffset: 3 });
    expect(await selectAndRead(page, { v: 0, at: 1, heading: true }, { v: 0, at: 4, heading: true })).toBeNull();
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('painting', () => {
  const hl = (id: string, verseId: number, color: string, span: [number, number] | null, stale = false) => ({
    id,
    anchor: { verseId, quote: '', contentSha256: '', span: span && { startOffset: span[0], endOffset: span[1] } },
    color,
    updatedAt: 1,
    deleted: false,
    stale,
  });

  it('paints the engine answer after h, keeps it through annotationsChanged, and draws whole-verse, later and stale marks', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, {
      highlights: [hl('a', 43003001, 'sage', null), hl('b', 43003002, 'amber', null), hl('c', 43003002, 'rose', null), hl('d', 43003003, 'sky', null, true)],
    });
    await landOn(page, 43003001);
    const attrs = () =>
      page.$$eval('.qw-v', (rs) => [...new Set(rs.filter((r) => r.hasAttribute('data-highlight')).map((r) => `${r.getAttribute('data-v')}:${r.getAttribute('data-highlight')}:${r.getAttribute('data-highlight-stale') ?? ''}`))]);
    await page.waitForFunction(() => document.querySelector('[data-highlight]') !== null);
    expect(await attrs()).toEqual(['43003001:sage:', '43003002:rose:', '43003003:sky:true']);
    await selectText(page, { v: 43003016, at: 'God' }, { v: 43003016, at: 'world' });
    await control(page, 'highlight', 'sky');
    await page.waitForFunction(() => (CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get('qw-mark-sky')?.size === 1);
    expect(await registryText(page, 'qw-mark-sky')).toEqual(['God so loved the ']);
    const reads = () => page.evaluate(() => (window as unknown as W).__reader.engine.calls.filter((c) => c === 'listHighlights').length);
    const readBefore = await reads();
    await page.evaluate(() => (window as unknown as { __OSTRANE_DOUBLE__: { emit(e: string, p: unknown): void } }).__OSTRANE_DOUBLE__.emit('ostrane://event', { kind: 'annotationsChanged', value: { verseIds: [] } }));
    await page.waitForFunction((n) => (window as unknown as W).__reader.engine.calls.filter((c) => c === 'listHighlights').length > n, readBefore);
    await frames(page);
    expect(await registryText(page, 'qw-mark-sky')).toEqual(['God so loved the ']);
    expect(await page.$$eval('.qw-v', (rs) => rs.every((r) => [...r.childNodes].every((n) => n.nodeType === Node.TEXT_NODE)))).toBe(true);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('falls back without the registry: whole verses, hit washes and plain ink', async () => {
    const { page, problems } = await openReader(
      browser.context,
      harness.url,
      { highlights: [hl('a', 43003016, 'amber', [4, 7])] },
      'delete CSS.highlights;',
    );
    await landOn(page, 43003016);
    await page.waitForFunction(() => document.querySelector('[data-highlight="amber"]') !== null);
    await control(page, 'paintSpans', [{ verseId: 43003017, span: { startOffset: 0, endOffset: 3 } }]);
    expect(await page.$$eval('[data-wash]', (els) => els.map((e) => [e.getAttribute('data-v'), e.getAttribute('data-wash')]))).toEqual([['43003017', 'hit']]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('turns the words of Christ off with their preference and on again', async () => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 43014001);
    await page.waitForFunction(() => ((CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get('qw-wj')?.size ?? 0) > 0);
    await page.evaluate(() => (window as unknown as W).__reader.setPrefs({ 'read.wordsOfChrist': false }));
    await page.waitForFunction(() => !(CSS as unknown as { highlights: Map<string, unknown> }).highlights.has('qw-wj'));
    await page.evaluate(() => (window as unknown as W).__reader.setPrefs({ 'read.wordsOfChrist': true }));
    await page.waitForFunction(() => ((CSS as unknown as { highlights: Map<string, Set<Range>> }).highlights.get('qw-wj')?.size ?? 0) > 0);
    const words = await registryText(page, 'qw-wj');
    expect(words!.join(' ')).toContain('Do not let your hearts be troubled');
    await page.close();
  });

  it('keeps a hit wash when the landing wash ends, and names a verse with a note and a bookmark', async () => {
    const { page } = await openReader(browser.context, harness.url, {
      notes: [{ id: 'n', anchor: { scope: 'verse', anchor: { verseId: 43003017, quote: '', contentSha256: '', span: null } }, body: { kind: 'text', text: 'x' }, updatedAt: 1, deleted: false, stale: false }],
      bookmarks: [{ id: 'b', verseId: 43003017, label: '', reference: 'John 3:17', preview: '', updatedAt: 1, deleted: false }],
    }, 'delete CSS.highlights;');
    await page.clock.install();
    await landOn(page, 43003001);
    await control(page, 'paintSpans', [{ verseId: 43003017, span: { startOffset: 0, endOffset: 3 } }]);
    await control(page, 'goToVerse', 43003017, { wash: true });
    const washes = () => page.$$eval('.qw-v[data-v="43003017"]', (els) => [...new Set(els.map((e) => e.getAttribute('data-wash')))]);
    // The landing is measured and written in the next frame.
    await expect.poll(washes, SETTLE).toEqual(['landing']);
    await page.clock.runFor(2100);
    expect(await washes()).toEqual([null, 'hit']);
    await page.waitForFunction(() => document.querySelector('[data-margin-mark="both"]') !== null);
    await control(page, 'step', 'verse', 1);
    await expect.poll(() => page.$eval('.qw-v[aria-current="true"]', (e) => e.getAttribute('aria-label')), SETTLE).toBe('John 3, verse 17. Bookmarked, has a note');
    await page.close();
  });
});

describe('copy and print', () => {
  it('copies with the reference through the clipboard, says so only after the write, and reports a refusal', async () => {
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: harness.url });
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 43003016);
    await control(page, 'step', 'verse', 1);
    await page.focus('.qw-v[aria-current="true"]');
    await control(page, 'copyWithReference');
    const text = await page.evaluate(() => navigator.clipboard.readText());
    expect(text).toMatch(/^For God so loved the world.*\n\nJohn 3:16 \(BSB\)$/s);
    expect(lastOf(await events(page), 'announce')).toEqual(['announce', 'Copied John 3:16', false]);
    await page.evaluate(() => {
      navigator.clipboard.write = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
    });
    await control(page, 'copyWithReference');
    expect(lastOf(await events(page), 'problem')).toEqual(['problem', 'The passage could not be copied. Write permission denied.']);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('gives a plain copy its reference once the passage has arrived, and leaves an early one alone', async () => {
    const { page } = await openReader(browser.context, harness.url, { passageDelayMs: 1500 });
    await landOn(page, 43003016);
    const copyNow = () =>
      page.evaluate(() => {
        const data = new DataTransfer();
        const e = new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true });
        document.dispatchEvent(e);
        return [e.defaultPrevented, data.getData('text/plain')];
      });
    await selectText(page, { v: 43003016, at: 'For' }, { v: 43003016, at: 'world' });
    expect(await copyNow()).toEqual([false, '']);
    let copied = await copyNow();
    for (let i = 0; i < 1000 && !copied[0]; i++) {
      await frames(page, 1);
      copied = await copyNow();
    }
    expect(copied[0]).toBe(true);
    expect(copied[1]).toMatch(/\n\nJohn 3:16 \(BSB\)$/);
    await page.close();
  });

  it.each<[number, string]>([
    [0.3, '43004'],
    [0.7, '43003'],
  ])('with John 3 ending at %s of the window, prints %s', async (at, printed) => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 43003036);
    await page.waitForSelector('.qw-chapter[data-chapter="43004"]', { state: 'attached' });
    const chosen = await page.evaluate((f) => {
      const box = document.querySelector('.qw-scroll')!;
      const end = document.querySelector('.qw-chapter[data-chapter="43003"]')!.getBoundingClientRect().bottom;
      box.scrollTop += end - window.innerHeight * f;
      return (window as unknown as W).__reader.print()?.getAttribute('data-chapter');
    }, at);
    expect(chosen).toBe(printed);
    await page.close();
  });

  it('prints the chapter most on screen, without ids or reader state, in light tokens', async () => {
    const { page } = await openReader(browser.context, harness.url, { highlights: [{ id: 'a', anchor: { verseId: 43003016, quote: '', contentSha256: '', span: null }, color: 'rose', updatedAt: 1, deleted: false, stale: false }] });
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.evaluate(() => document.documentElement.setAttribute('data-mode', 'dark'));
    await landOn(page, 43003016);
    await page.waitForSelector('[data-highlight]', { state: 'attached' });
    await control(page, 'step', 'verse', 1);
    const copy = await page.evaluate(() => {
      const chapter = (window as unknown as W).__reader.print()!;
      const root = document.querySelector<HTMLElement>('.qw-print-root')!;
      return {
        chapter: chapter.getAttribute('data-chapter'),
        chapters: root.querySelectorAll('.qw-chapter').length,
        ids: root.querySelectorAll('[id]').length,
        state: root.querySelectorAll('[data-highlight], [data-cursor], [data-has-cursor], [data-wash]').length,
        paper: root.style.getPropertyValue('--zvo-paper'),
        livePaper: getComputedStyle(document.documentElement).getPropertyValue('--zvo-paper').trim(),
        mode: document.documentElement.getAttribute('data-mode'),
      };
    });
    expect(copy).toMatchObject({ chapter: '43003', chapters: 1, ids: 0, state: 0, mode: 'dark' });
    expect(copy.paper).not.toBe('');
    expect(copy.paper).not.toBe(copy.livePaper);
    await page.emulateMedia({ media: 'print' });
    const shown = await page.evaluate(() => [getComputedStyle(document.querySelector('.qw-print-root')!).display, getComputedStyle(document.getElementById('root')!).display]);
    expect(shown[0]).not.toBe('none');
    expect(shown[1]).toBe('none');
    await page.close();
  });
});

describe('share as image', () => {
  it('makes a PNG and copies it as image/png', async () => {
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: harness.url });
    const { page, problems } = await openReader(browser.context, harness.url, { mount: 'shareImage' });
    await page.waitForSelector('[data-share-image="ready"]');
    expect(await page.$eval('canvas', (c) => [c.width, c.getAttribute('aria-label')])).toEqual([1080, 'John 3:16 (BSB), as a picture']);
    await page.click('text=Copy image');
    await page.waitForSelector('text=Picture copied — paste it where you want to send it.');
    const types = await page.evaluate(async () => (await navigator.clipboard.read()).flatMap((i) => i.types));
    expect(types).toEqual(['image/png']);
    expect(await page.textContent('.qw-chrome-shareimg-actions .zvo-btn-ghost')).toBe('Done');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('refuses a passage too long for one picture', async () => {
    const body = Array.from({ length: 700 }, (_, i) => `word${i}`).join(' ');
    const { page } = await openReader(browser.context, harness.url, { mount: 'shareImage', shareImage: { body, citation: 'Psalm 119 (BSB)' } });
    await page.waitForSelector('[data-share-image="too long"]');
    expect(await page.textContent('[role="alert"]')).toBe('This passage is too long for one picture. Choose fewer verses, or use Copy with reference.');
    expect(await page.$eval('canvas', (c) => c.hidden)).toBe(true);
    await page.close();
  });
});

/** Resolves after the tasks a closing dialog queued to give focus back: timers of equal delay run in order. */
const focusHandedBack = (page: Page) => page.evaluate(() => new Promise<void>((r) => setTimeout(r, 0)));

describe('in the application', () => {
  it('picks Psalm 23 from the Psalms chip, names a chapter past the end, and closes with Escape twice', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { mount: 'app' });
    await page.waitForSelector('.qw-chapter[data-chapter="1001"]');
    await expectAccessible(page, 'the reader in the application');
    await page.focus('.qw-chapter-step');
    await page.keyboard.press('Control+B');
    await page.waitForSelector('role=button[name="Psalms"]');
    await expectAccessible(page, 'the book picker');
    await page.click('role=button[name="Psalms"]');
    await page.click('.qw-chrome-picker-grid >> role=button[name="23"]');
    await page.waitForSelector('[role="dialog"][aria-label="Books and chapters"]', { state: 'detached' });
    await page.waitForSelector('.qw-chapter[data-chapter="19023"]');
    // The picker hands focus back in a task of its own once it is gone; let that run first.
    await focusHandedBack(page);
    await page.focus('.qw-chapter[data-chapter="19023"] .qw-chapter-step');
    await page.keyboard.press('Control+B');
    await page.click('role=button[name="Genesis"]');
    await page.fill('role=textbox[name="Go to chapter"]', '51');
    await page.press('role=textbox[name="Go to chapter"]', 'Enter');
    expect(await page.textContent('.qw-chrome-picker [role="alert"]')).toBe('Genesis has 50 chapters.');
    await expectAccessible(page, 'the book picker on a book, saying a chapter is past the end');
    await page.keyboard.press('Escape');
    expect(await page.textContent('.qw-chrome-picker-book')).toBe('Pick a book');
    await page.keyboard.press('Escape');
    await page.waitForSelector('[role="dialog"][aria-label="Books and chapters"]', { state: 'detached' });
    await focusHandedBack(page);
    expect(await page.evaluate(() => document.activeElement?.closest('.qw-chapter')?.getAttribute('data-chapter'))).toBe('19023');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('starts the verse cursor with j at the verse Recent landed on', async () => {
    const { page, problems } = await openReader(browser.context, harness.url, { mount: 'app', recent: [45008017] });
    await page.waitForSelector('.qw-chapter[data-chapter="1001"]');
    await page.focus('.qw-chapter-step');
    await page.keyboard.press('Control+B');
    await page.click('role=button[name="Romans 8:17"]');
    await page.waitForSelector('[role="dialog"][aria-label="Books and chapters"]', { state: 'detached' });
    await page.waitForSelector('.qw-chapter[data-chapter="45008"]');
    await focusHandedBack(page);
    await frames(page, 3);
    const before = await page.$eval('.qw-scroll', (b) => b.scrollTop);
    await page.keyboard.press('j');
    await expect.poll(() => page.evaluate(() => document.querySelector('.qw-v[aria-current="true"]')?.getAttribute('data-v') ?? null), SETTLE).toBe('45008017');
    expect(Math.abs((await page.$eval('.qw-scroll', (b) => b.scrollTop)) - before)).toBeLessThan(1);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('shows the error page for a verse holding "<", and the palette still opens', async () => {
    const gen1 = { status: 'ok', value: { ...ANGLE, book: 1, number: 1, blocks: ANGLE.blocks.map((b) => ({ ...b, segments: b.segments.map((s) => ({ ...s, verseId: 1001001 })) })) } };
    const { page } = await openReader(browser.context, harness.url, { mount: 'app', chapters: { '1:1': gen1 } });
    await page.waitForFunction(() => /verse text carries markup/.test(document.body.textContent ?? ''));
    expect(await page.$$('.qw-v')).toHaveLength(0);
    await expectAccessible(page, 'the reader’s error page');
    await page.keyboard.press('Control+K');
    await page.waitForSelector('[role="dialog"]');
    await page.close();
  });
});

describe('footnotes and references', () => {
  it('opens a footnote as a popover at its marker, closes on Escape with focus back, and previews a cross-reference', async () => {
    const { page, problems } = await openReader(browser.context, harness.url);
    await landOn(page, 1001001);
    const marker = page.locator('.qw-fnref').first();
    await marker.click();
    const pop = page.locator('.qw-note-popover');
    await pop.waitFor();
    expect(await pop.evaluate((p) => [p.parentElement?.className, p.getAttribute('aria-label'), document.activeElement === p])).toEqual([
      'qw-seg',
      'Footnote, Genesis 1:3',
      true,
    ]);
    await expectAccessible(page, 'a footnote popover');
    // The surface tells its owner which footnote opened, and at which marker.
    const opened = lastOf(await events(page), 'footnote');
    expect([(opened?.[1] as { verseId?: number } | undefined)?.verseId, opened?.[2]]).toEqual([1001003, await marker.evaluate((m) => m.className)]);
    expect(await page.$$eval('[data-note-host="true"]', (els) => els.length)).toBe(1);
    await page.keyboard.press('Escape');
    await pop.waitFor({ state: 'detached' });
    expect(await marker.evaluate((m) => document.activeElement === m)).toBe(true);
    expect(await page.$$eval('[data-note-host="true"]', (els) => els.length)).toBe(0);
    await page.click('.qw-xref');
    const preview = page.locator('[role="dialog"][aria-label^="Cross-reference, "]');
    await preview.waitFor();
    await page.waitForSelector('.qw-xref-passage');
    await expectAccessible(page, 'a cross-reference preview');
    const go = preview.locator('.qw-xref-go');
    expect(await go.textContent()).toMatch(/^Go to John 1:1–5 →$/);
    await go.click();
    expect(lastOf(await events(page), 'navigate')).toEqual(['navigate', 43001001]);
    // The popover sits inside the marker's paragraph; the development build's check of the HTML
    // parser's nesting rules says so, which does not bind elements placed by script.
    expect(problems.filter((p) => !p.startsWith('In HTML, %s cannot be a descendant of <%s>.'))).toEqual([]);
    await page.close();
  });

  it('goes to the start of a chapter from its end row', async () => {
    const { page } = await openReader(browser.context, harness.url);
    await landOn(page, 43003016);
    const before = await positionCount(page);
    await page.click('.qw-chapter[data-chapter="43003"] .qw-chapter-step');
    await settledAt(page, 43003001, before);
    expect(lastOf(await events(page), 'position')?.[1]).toEqual({ verseId: 43003001, offset: 0 });
    expect(await page.getAttribute('.qw-chapter[data-chapter="43003"] .qw-chapter-step', 'aria-label')).toBe('Go to the start of John 3');
    await page.close();
  });
});

describe('keys in the application', () => {
  it('moves the cursor with j and k, pages with Space, and copies with Ctrl+Shift+C', async () => {
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: harness.url });
    const { page, problems } = await openReader(browser.context, harness.url, { mount: 'app' });
    await page.waitForSelector('.qw-chapter[data-chapter="1001"]');
    // The reading keys act once the reader has reported where it is (the app bar names it)
    // and the commands have its members (the native menu has been told it can step).
    await page.waitForFunction(() => {
      const named = document.querySelector('.qw-chrome-nav-text')?.textContent ?? '';
      const sent = (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string; args: { enabled?: Record<string, boolean> } }[] } }).__OSTRANE_DOUBLE__.calls.filter((c) => c.name === 'menuEnabledSet');
      return named !== '' && named !== 'Books & Chapters' && sent.at(-1)?.args.enabled?.['bible.nextChapter'] === true;
    });
    const current = () => page.evaluate(() => [document.querySelector('.qw-v[aria-current="true"]')?.getAttribute('data-v') ?? null, document.querySelector('.qw-v[aria-current="true"]')?.getAttribute('aria-label') ?? null]);
    await page.keyboard.press('j');
    await expect.poll(current, SETTLE).toEqual(['1001001', 'Genesis 1, verse 1']);
    await page.keyboard.press('j');
    await page.keyboard.press('j');
    await page.keyboard.press('k');
    await expect.poll(current, SETTLE).toEqual(['1001002', 'Genesis 1, verse 2']);
    await expectAccessible(page, 'the reader with a verse cursor');
    await page.keyboard.press('Control+Shift+C');
    await page.waitForFunction(() => document.body.textContent?.includes('Copied Genesis 1:2'));
    expect(await page.evaluate(() => navigator.clipboard.readText())).toMatch(/\n\nGenesis 1:2 \(BSB\)$/);
    const before = await page.$eval('.qw-scroll', (b) => b.scrollTop);
    await page.keyboard.press('Escape');
    await page.keyboard.press('Space');
    await page.waitForFunction((b) => document.querySelector('.qw-scroll')!.scrollTop > b + 100, before);
    expect(problems).toEqual([]);
    await page.close();
  });
});
