import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Bookmark, BookmarkGroup, Footnote, Highlight, Note } from '../../src/client/records';
import { expectAccessible } from './axe';
import { disallowedStyles } from './style-allowlist';
import { studySuite } from './study-support';

const suite = studySuite();

const G1 = 1001001;
const HOSTILE = '<img src=x onerror="window.__pwned=1"> &amp; one\ntwo';
const verseNote = (id: string, verseId: number, text: string): Note => ({ id, anchor: { scope: 'verse', anchor: { verseId, quote: '', contentSha256: '', span: null } }, body: { kind: 'text', text }, updatedAt: 1, deleted: false, stale: false });
const chapterNote = (id: string, text: string): Note => ({ id, anchor: { scope: 'chapter', book: 1, chapter: 1 }, body: { kind: 'text', text }, updatedAt: 1, deleted: false, stale: false });
const bookmark = (id: string, verseId: number, label = ''): Bookmark => ({ id, verseId, label, reference: `Genesis 1:${verseId % 1000}`, preview: 'In the beginning', updatedAt: verseId, deleted: false });
const highlight = (id: string, verseId: number, color: string): Highlight => ({ id, anchor: { verseId, quote: `words of ${verseId % 1000}`, contentSha256: '', span: null }, color, updatedAt: 1, deleted: false, stale: false });

const engineHighlights = (page: Page) => page.evaluate(() => (window as unknown as { __study: { engine: { highlights: () => Highlight[] } } }).__study.engine.highlights().map((h) => [h.anchor.verseId, h.color]));
const tap = (page: Page, verseId: number) => page.click(`.qw-v[data-v="${verseId}"]:not(:empty)`);
const card = (page: Page) => page.locator('[role="toolbar"][aria-label="Selection actions"]');
const toast = (page: Page, text: string) => page.getByText(text, { exact: true }).first().waitFor();

describe('the selection card', () => {
  it('paints what the engine stored, offers no Share…, keeps the selection under a press and goes on Escape', async () => {
    const { page, problems } = await suite.open();
    await expectAccessible(page, 'the reader');
    await tap(page, G1 + 2);
    await card(page).waitFor();
    await expectAccessible(page, 'the selection toolbar');
    expect(await page.getByRole('button', { name: 'Share…' }).count()).toBe(0);
    await card(page).getByRole('button', { name: 'Sky highlight' }).click();
    await page.waitForFunction(() => document.querySelector('[aria-label="Sky highlight"][aria-pressed="true"]') !== null);
    expect(await engineHighlights(page)).toEqual([[G1 + 2, 'sky']]);
    await card(page).getByRole('button', { name: 'Remove highlight' }).click();
    await page.waitForFunction(() => document.querySelector('[role="toolbar"] [aria-pressed="true"].qw-chrome-swatch') === null);
    expect(await engineHighlights(page)).toEqual([]);
    // The one-tap button applies the last colour used, with an Undo.
    await tap(page, G1 + 3);
    await card(page).getByRole('button', { name: 'Highlight, sky' }).click();
    await toast(page, 'Highlighted.');
    expect(await engineHighlights(page)).toEqual([[G1 + 3, 'sky']]);
    // The picture of the card's verses; the card hides under the dialog.
    await tap(page, G1 + 5);
    await card(page).getByRole('button', { name: 'Share as image…' }).click();
    const picture = page.getByRole('dialog', { name: 'Share as image' });
    await picture.getByRole('img', { name: 'Genesis 1:6 (BSB), as a picture' }).waitFor({ state: 'attached' });
    await expectAccessible(page, 'the share-as-image dialog');
    // Its close button ends the title's line, as in every other dialog.
    const [title, close] = await Promise.all(
      ['.zvo-modal-title', '.zvo-modal-close'].map((s) => picture.locator(s).evaluate((e) => e.getBoundingClientRect().toJSON() as DOMRect)),
    );
    const dialogBox = (await picture.boundingBox())!;
    expect(Math.abs(title!.top + title!.height / 2 - (close!.top + close!.height / 2))).toBeLessThanOrEqual(2);
    expect(dialogBox.x + dialogBox.width - close!.right).toBeLessThanOrEqual(32);
    expect(await card(page).getAttribute('data-covered')).toBe('true');
    await picture.getByRole('button', { name: 'Close Share as image' }).click();
    await page.keyboard.press('Escape');
    await card(page).waitFor({ state: 'detached' });
    // A text selection: a press inside the card keeps it; Escape puts the card away.
    await page.evaluate((v) => {
      const run = document.querySelector(`.qw-v[data-v="${v}"]:not(:empty)`)!.firstChild!;
      const r = document.createRange();
      r.setStart(run, 3);
      r.setEnd(run, 12);
      getSelection()!.removeAllRanges();
      getSelection()!.addRange(r);
    }, G1 + 4);
    await page.waitForFunction(() => (document.querySelector<HTMLElement>('[role="toolbar"]')?.style.getPropertyValue('--qw-chrome-toolbar-top') ?? '') !== '');
    const box = (await card(page).boundingBox())!;
    // In the card's padding, away from its rounded corners.
    await page.mouse.move(box.x + box.width / 2, box.y + 3);
    await page.mouse.down();
    await page.mouse.up();
    expect(await page.evaluate(() => getSelection()!.toString())).not.toBe('');
    expect(await disallowedStyles(page)).toEqual([]);
    await page.keyboard.press('Escape');
    await card(page).waitFor({ state: 'detached' });
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the notes margin', () => {
  it.each([800, 1024])('leaves the column room for a bookmark ribbon at %i px', async (width) => {
    const { page, problems } = await suite.open({ prefs: { 'panels.notesMargin': true }, bookmarks: [bookmark('b1', G1)] });
    await page.setViewportSize({ width, height: 800 });
    await page.locator('.qw-rail').waitFor();
    await page.waitForSelector(`.qw-v[data-v="${G1}"][data-margin-mark="bookmark"]`, { state: 'attached' });
    const ribbon = await page.evaluate((v) => {
      // The mark is drawn out of flow against the block that hosts it.
      const run = document.querySelector(`.qw-v[data-v="${v}"][data-margin-mark]`)!;
      const host = run.closest('[data-margin-host="true"]')!;
      const left = host.getBoundingClientRect().left + parseFloat(getComputedStyle(run, '::before').insetInlineStart);
      return { left, scroller: document.querySelector('.qw-surface .qw-scroll')!.getBoundingClientRect().left };
    }, G1);
    expect(ribbon.left - ribbon.scroller).toBeGreaterThanOrEqual(12);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the selection card beside the column', () => {
  // A highlighted verse: Remove highlight joins the card once the mark is read.
  it.each([480, 1024, 1400, 1920])('lays its controls out in even rows or one column at %i px, inside the window', async (width) => {
    const { page, problems } = await suite.open({ highlights: [highlight('h1', G1 + 2, 'sky')] });
    await page.setViewportSize({ width, height: 900 });
    await tap(page, G1 + 2);
    await card(page).getByRole('button', { name: 'Remove highlight' }).waitFor();
    // Placed again for the controls it now holds, within the frame its size is observed in.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const look = await card(page).evaluate((el, v) => {
      const bar = el.getBoundingClientRect();
      const column = document.querySelector('.qw-surface .qw-column')!.getBoundingClientRect();
      const verse = document.querySelector(`.qw-v[data-v="${v}"]:not(:empty)`)!.getBoundingClientRect();
      const rows = new Map<number, number[]>();
      for (const c of Array.from(el.children)) {
        const r = c.getBoundingClientRect();
        rows.set(Math.round(r.top), [...(rows.get(Math.round(r.top)) ?? []), Math.round(r.width)]);
      }
      return {
        columns: el.getAttribute('data-columns'),
        side: el.getAttribute('data-side'),
        inside: bar.left >= 8 && bar.right <= innerWidth - 8,
        besideColumn: bar.left >= column.right,
        levelWithVerse: Math.abs(bar.bottom - verse.bottom) <= 2,
        rows: Array.from(rows.values()),
      };
    }, G1 + 2);
    expect(look.inside).toBe(true);
    if (look.columns !== null) {
      // Every cell of a wrapped card has one width: the rows are even, whatever their number.
      expect(new Set(look.rows.flat()).size).toBe(1);
      expect(look.rows.every((r) => r.length <= Number(look.columns))).toBe(true);
    } else expect(look.rows).toHaveLength(1);
    if (width >= 1400) expect([look.side, look.besideColumn, look.levelWithVerse]).toEqual(['margin', true, true]);
    expect(problems).toEqual([]);
    await page.close();
  });


  it('ends level with the tapped verse once it has wrapped to the margin', async () => {
    const { page, problems } = await suite.open();
    await page.setViewportSize({ width: 1400, height: 875 });
    await tap(page, G1 + 2);
    await page.waitForSelector('[role="toolbar"][data-side="margin"]');
    // A card wrapped to the margin is taller than one row: its top is worked out from that height.
    await page.waitForFunction((v) => {
      const bar = document.querySelector('[role="toolbar"]')!.getBoundingClientRect();
      const verse = document.querySelector(`.qw-v[data-v="${v}"]:not(:empty)`)!.getBoundingClientRect();
      return bar.height > 60 && Math.abs(bar.bottom - verse.bottom) <= 2;
    }, G1 + 2);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the selection card over a column that re-wraps', () => {
  it('goes in the frame after the sizes are delivered, not while they are', async () => {
    const { page, problems } = await suite.open();
    await page.setViewportSize({ width: 1024, height: 800 });
    await tap(page, G1 + 2);
    await card(page).waitFor();
    // An observer made after the card's is told of the same change later in the same delivery:
    // the card must still be there, since what goes then changes what others are measuring.
    const seen = await page.evaluate(
      () =>
        new Promise<boolean[]>((resolve) => {
          const column = document.querySelector<HTMLElement>('.qw-surface .qw-column')!;
          const during: boolean[] = [];
          let first = true;
          new ResizeObserver(() => {
            // The first report is of the size it has; the column is narrowed in the next frame.
            if (first) {
              first = false;
              requestAnimationFrame(() => column.closest<HTMLElement>('.qw-surface')!.style.setProperty('--qw-measure', '20em'));
              return;
            }
            during.push(document.querySelector('[role="toolbar"][aria-label="Selection actions"]') !== null);
            requestAnimationFrame(() => requestAnimationFrame(() => resolve(during)));
          }).observe(column);
        }),
    );
    expect(seen).toEqual([true]);
    await card(page).waitFor({ state: 'detached' });
    expect(problems).toEqual([]);
    await page.close();
  });
});

const footnotes: Footnote[] = [{ id: 1, letter: 'a', verseId: G1, runs: [{ kind: 'text', value: HOSTILE }, { kind: 'ref', value: { label: 'Job 38:4', target: null } }] }];
const topics = { [String(G1)]: Array.from({ length: 12 }, (_, i) => ({ topicId: i + 1, path: `Creation › ${String.fromCharCode(65 + i)}` })) };

describe('the verse sheet', () => {
  it('shows its seven sections, five topics then all, footnote text as text; Escape leaves the card', async () => {
    const { page, problems } = await suite.open({ footnotes, topics });
    await tap(page, G1);
    await card(page).waitFor();
    await page.keyboard.press('Enter');
    const sheet = page.getByRole('dialog', { name: 'About this verse' });
    await sheet.getByRole('heading', { name: 'Genesis 1:1' }).waitFor();
    await expectAccessible(page, 'the verse sheet');
    expect(await sheet.locator('[data-verse-section]').evaluateAll((els) => els.map((e) => e.getAttribute('aria-label')))).toEqual([
      'Highlight',
      'Note',
      'Bookmark',
      'Copy',
      'Open in window',
      'Footnotes',
      'Topics',
    ]);
    const topicSection = sheet.locator('[data-verse-section="topics"]');
    await topicSection.getByRole('button', { name: 'Show more topics' }).waitFor();
    expect(await topicSection.locator('li').count()).toBe(5);
    await topicSection.getByRole('button', { name: 'Show more topics' }).click();
    expect(await topicSection.locator('li').count()).toBe(12);
    expect(await topicSection.textContent()).not.toMatch(/\d/);
    const fn = sheet.locator('[data-verse-section="footnotes"]');
    expect(await fn.locator('img, a').count()).toBe(0);
    expect(await fn.locator('li').textContent()).toContain(HOSTILE);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await card(page).waitFor();
    expect(await card(page).getAttribute('data-covered')).toBeNull();
    expect(problems).toEqual([]);
    await page.close();
  });

  it('sets the title at the top beside its close button, the words clear of the first rule, each status beside its control', async () => {
    const { page, problems } = await suite.open({ footnotes, topics });
    await tap(page, G1);
    await card(page).waitFor();
    await page.keyboard.press('Enter');
    const sheet = page.getByRole('dialog', { name: 'About this verse' });
    await sheet.getByRole('heading', { name: 'Genesis 1:1' }).waitFor();
    await sheet.locator('.qw-chrome-verse-quote-text').waitFor();
    await sheet.getByRole('button', { name: 'Bookmark' }).waitFor();
    const look = await sheet.evaluate((d) => {
      const box = (sel: string) => d.querySelector(sel)!.getBoundingClientRect();
      const pad = parseFloat(getComputedStyle(d).paddingTop);
      const sheetBox = d.getBoundingClientRect();
      const title = box('.zvo-modal-title');
      const close = box('.zvo-modal-close');
      const quote = box('.qw-chrome-verse-quote-text');
      const firstRule = box('[data-verse-section="highlight"]').top;
      const beside = (section: string, control: string) => {
        const c = d.querySelector(`[data-verse-section="${section}"] ${control}`)!.getBoundingClientRect();
        const s = d.querySelector(`[data-verse-section="${section}"] .qw-chrome-sheet-status`)!.getBoundingClientRect();
        return s.top < c.bottom && s.bottom > c.top;
      };
      return {
        titleGap: Math.round(title.top - sheetBox.top - pad),
        sameLine: close.top < title.bottom && close.bottom > title.top,
        quoteClear: firstRule - quote.bottom,
        bookmarkStatusBeside: beside('bookmark', 'button'),
        highlightStatusBeside: beside('highlight', '.qw-chrome-highlights'),
        // The verse's words in the reader's face, not the interface's nor a bare serif.
        quoteFace: getComputedStyle(d.querySelector('.qw-chrome-verse-quote-text')!).fontFamily,
        readerFace: getComputedStyle(document.querySelector('.qw-surface')!).fontFamily,
      };
    });
    expect(look.quoteFace).toMatch(/^"?Charis SIL"?,/);
    expect(look.quoteFace).toBe(look.readerFace);
    expect(look.titleGap).toBeLessThanOrEqual(4);
    expect(look.sameLine).toBe(true);
    expect(look.quoteClear).toBeGreaterThanOrEqual(8);
    expect(look.bookmarkStatusBeside).toBe(true);
    expect(look.highlightStatusBeside).toBe(true);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('asks before every way out over an unsaved note, and says a note already gone', async () => {
    const { page, problems } = await suite.open({ notes: [verseNote('n1', G1, 'first thoughts')] });
    await tap(page, G1);
    await card(page).getByRole('button', { name: 'Note' }).click();
    const sheet = page.getByRole('dialog', { name: 'About this verse' });
    const box = sheet.locator('.qw-chrome-note-input');
    await box.waitFor();
    expect(await box.evaluate((el) => el === document.activeElement)).toBe(true);
    await box.fill('unsaved words');
    await expectAccessible(page, 'the verse sheet writing a note');
    const question = sheet.getByRole('group', { name: 'Unsaved note' });
    for (const way of ['Escape', 'close', 'scrim'] as const) {
      if (way === 'Escape') await page.keyboard.press('Escape');
      else if (way === 'close') await sheet.getByRole('button', { name: 'Close' }).click();
      else await page.mouse.click(5, 5);
      await question.waitFor().catch(() => {
        throw new Error(`no question after ${way}`);
      });
      await sheet.getByRole('button', { name: 'Keep writing' }).click();
      await question.waitFor({ state: 'detached' });
    }
    expect(await box.inputValue()).toBe('unsaved words');
    await sheet.getByRole('button', { name: 'Cancel' }).click();
    // A merge tombstoned the note before Delete was pressed.
    await page.evaluate(() => (window as unknown as { __study: { tombstone: (id: string) => void } }).__study.tombstone('n1'));
    await sheet.locator('[data-note-id="n1"]').getByRole('button', { name: 'Delete' }).click();
    await sheet.getByText('That note was already gone.').waitFor();
    expect(await page.getByRole('button', { name: 'Undo' }).count()).toBe(0);
    // The pressed Delete went with its note; focus stayed in the sheet.
    await page.waitForFunction(() => document.activeElement?.closest('.qw-chrome-verse-sheet') != null);
    // A note changed in the sheet puts the card away when the sheet closes.
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    await card(page).waitFor({ state: 'detached' });
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the verse sheet’s Open in a window', () => {
  const calls = (page: Page, name: string) => page.evaluate((n) => (window as unknown as { __study: { calls: (n: string) => unknown[] } }).__study.calls(n), name);
  const openSheetOn = async (page: Page, verseId: number) => {
    await tap(page, verseId);
    await card(page).waitFor();
    await page.keyboard.press('Enter');
    const sheet = page.getByRole('dialog', { name: 'About this verse' });
    await sheet.getByRole('heading', { name: `Genesis 1:${verseId % 1000}` }).waitFor();
    return sheet;
  };

  it('asks for the window the command New Window with Passage asks for', async () => {
    const { page, problems } = await suite.open();
    await page.keyboard.press('Control+Shift+N');
    await page.waitForFunction(() => (window as unknown as { __study: { calls: (n: string) => unknown[] } }).__study.calls('openWindow').length === 1);
    const [byCommand] = await calls(page, 'openWindow');
    expect(byCommand).toMatchObject({ request: { kind: 'passage', ref: expect.any(String), title: expect.any(String) } });
    const sheet = await openSheetOn(page, G1 + 5);
    await sheet.getByRole('button', { name: 'Open in a window' }).click();
    await page.waitForFunction(() => (window as unknown as { __study: { calls: (n: string) => unknown[] } }).__study.calls('openWindow').length === 2);
    expect((await calls(page, 'openWindow'))[1]).toEqual(byCommand);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the sheet and the peek in the frame', () => {
  it('opens a topic from the sheet with a way back to it, and a search hit peeks without leaving', async () => {
    const { page, problems } = await suite.open({ topics });
    await tap(page, G1);
    await card(page).waitFor();
    await page.keyboard.press('Enter');
    const sheet = page.getByRole('dialog', { name: 'About this verse' });
    await sheet.getByRole('button', { name: 'Creation › A' }).click();
    await sheet.waitFor({ state: 'detached' });
    await page.locator('.qw-chrome-topics').waitFor();
    await page.getByRole('button', { name: '← Back to verse' }).waitFor();
    await expectAccessible(page, 'a topic opened from the verse sheet');
    // The view stands right under the bar, or under "← Reading" where that is drawn, whatever the layout.
    for (const width of [480, 1024]) {
      await page.setViewportSize({ width, height: 800 });
      const gap = await page.evaluate(() => {
        const above = document.querySelector('.qw-chrome-main > .qw-chrome-back') ?? document.querySelector('.qw-chrome-main');
        const r = above!.getBoundingClientRect();
        return document.querySelector('.qw-chrome-topics')!.getBoundingClientRect().top - (above!.classList.contains('qw-chrome-back') ? r.bottom : r.top);
      });
      expect([width, gap]).toEqual([width, 0]);
    }
    await page.getByRole('button', { name: '← Back to verse' }).click();
    await sheet.getByRole('heading', { name: 'Genesis 1:1' }).waitFor();
    await page.keyboard.press('Escape');
    await sheet.waitFor({ state: 'detached' });
    // The search sheet's rows peek through the frame's one peek; its go lands on the verse.
    await page.keyboard.press('Control+f');
    const search = page.getByRole('dialog', { name: 'Search' });
    await search.getByRole('combobox', { name: 'Search the text' }).fill('beginning');
    // Out of the list box's tree, the sheet's Peek buttons are found by their names as attributes.
    await search.locator('button[aria-label^="Peek at "]').first().waitFor();
    await expectAccessible(page, 'the search sheet');
    await search.locator('button[aria-label^="Peek at "]').first().click();
    const peek = page.getByRole('dialog', { name: 'Passage, Genesis 1:1' });
    await peek.getByRole('button', { name: /^Go to Genesis 1:1/ }).waitFor();
    await expectAccessible(page, 'the passage peek');
    expect(await page.locator('.qw-chrome-peek').count()).toBe(1);
    await peek.getByRole('button', { name: /^Go to Genesis 1:1/ }).click();
    await peek.waitFor({ state: 'detached' });
    await search.waitFor({ state: 'detached' });
    // The full results screen peeks through the same one.
    await page.keyboard.press('Control+f');
    await search.getByRole('combobox', { name: 'Search the text' }).fill('beginning');
    await search.getByText('See all 30 matches').click();
    await page.locator('.qw-chrome-search-screen').getByRole('button', { name: /^Peek at / }).first().waitFor();
    await expectAccessible(page, 'the search screen');
    await page.locator('.qw-chrome-search-screen').getByRole('button', { name: /^Peek at / }).first().click();
    await peek.getByRole('button', { name: /^Go to Genesis 1:1/ }).waitFor();
    await page.keyboard.press('Escape');
    await peek.waitFor({ state: 'detached' });
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the notes rail', () => {
  const prefs = { 'read.presentation': 'study', 'panels.notesMargin': true };
  it('keeps an open edit through annotationsChanged, and a chapter note edited there stays one', async () => {
    const { page, problems } = await suite.open({ prefs, notes: [chapterNote('c1', HOSTILE)] });
    const rail = page.locator('.qw-rail');
    await rail.getByRole('heading', { name: 'This chapter' }).waitFor();
    await expectAccessible(page, 'the notes rail');
    expect(await rail.locator('img').count()).toBe(0);
    await rail.locator('.qw-rail-note-body').click();
    const box = rail.getByRole('textbox', { name: 'Note' });
    await box.fill('my own words');
    await box.evaluate((el: HTMLTextAreaElement) => el.setSelectionRange(3, 3));
    // The rail reads its notes again on the event; the edit is checked once that read has answered and painted.
    const answered = () => page.evaluate(() => (window as unknown as { __answerAt: Record<string, number> }).__answerAt.listNotes ?? 0);
    const before = await answered();
    await page.evaluate(() => (window as unknown as { __study: { emit: (ids: number[]) => void } }).__study.emit([]));
    await page.waitForFunction((b) => ((window as unknown as { __answerAt: Record<string, number> }).__answerAt.listNotes ?? 0) > b, before);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    expect(await box.evaluate((el: HTMLTextAreaElement) => [el.value, el.selectionStart, el === document.activeElement])).toEqual(['my own words', 3, true]);
    await rail.getByRole('button', { name: 'Save' }).click();
    await rail.getByRole('button', { name: 'my own words' }).waitFor();
    const notes = await page.evaluate(() => (window as unknown as { __study: { notes: () => Note[] } }).__study.notes());
    expect(notes.map((n) => [n.id, n.anchor])).toEqual([['c1', { scope: 'chapter', book: 1, chapter: 1 }]]);
    expect(problems).toEqual([]);
    await page.close();
  });
});

describe('the Library layout', () => {
  it.each([1400, 400])('puts its close button on the title line over a drawn tab strip at %i px', async (width) => {
    const { page, problems } = await suite.open();
    await page.setViewportSize({ width, height: 860 });
    await page.keyboard.press('Control+Shift+D');
    const library = page.getByRole('dialog', { name: 'Library' });
    await library.getByRole('tab', { name: 'Bookmarks' }).waitFor();
    const look = await library.evaluate((d) => {
      const box = (sel: string) => d.querySelector(sel)!.getBoundingClientRect();
      const title = box('.zvo-modal-title');
      const close = box('.zvo-modal-close');
      const tabs = Array.from(d.querySelectorAll<HTMLElement>('[role="tab"]')).map((t) => {
        const cs = getComputedStyle(t);
        return { selected: t.getAttribute('aria-selected'), top: cs.borderTopWidth, bottom: cs.borderBottomWidth, fill: cs.backgroundColor };
      });
      return { sameLine: close.top < title.bottom && close.bottom > title.top, closeAtEnd: close.left > title.right, tabs };
    });
    expect(look.sameLine).toBe(true);
    expect(look.closeAtEnd).toBe(true);
    // Tabs drawn by the strip, not as native buttons: no box, a 2 px rule under the shown one.
    expect(look.tabs).toEqual([
      { selected: 'true', top: '0px', bottom: '2px', fill: 'rgba(0, 0, 0, 0)' },
      { selected: 'false', top: '0px', bottom: '2px', fill: 'rgba(0, 0, 0, 0)' },
      { selected: 'false', top: '0px', bottom: '2px', fill: 'rgba(0, 0, 0, 0)' },
    ]);
    const rules = await library.evaluate((d) => Array.from(d.querySelectorAll('[role="tab"]')).map((t) => getComputedStyle(t).borderBottomColor));
    expect(rules[0]).not.toBe('rgba(0, 0, 0, 0)');
    expect(rules.slice(1)).toEqual(['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
    expect(problems).toEqual([]);
    await page.close();
  });
});

const groups: BookmarkGroup[] = [{ id: 'g1', name: HOSTILE, bookmarkIds: ['b1', 'b2', 'b3'], updatedAt: 1, deleted: false }];

describe('the Library', () => {
  it('removes a bookmark and Undo brings it back with its label, in its group, at its place', async () => {
    const { page, problems } = await suite.open({
      bookmarks: [bookmark('b1', G1, 'start'), bookmark('b2', G1 + 1, HOSTILE), bookmark('b3', G1 + 2), bookmark('b4', G1 + 3)],
      groups,
    });
    await page.keyboard.press('Control+Shift+D');
    const library = page.getByRole('dialog', { name: 'Library' });
    const group = library.getByRole('region', { name: HOSTILE });
    await group.waitFor();
    await expectAccessible(page, 'the Library on Bookmarks');
    expect(await library.locator('img').count()).toBe(0);
    expect(await group.locator('.qw-chrome-bookmark-count').textContent()).toBe('3');
    expect(await group.locator('.qw-chrome-bookmark-label').allTextContents()).toEqual(['start', HOSTILE]);
    await group.getByRole('button', { name: 'Remove bookmark on Genesis 1:1' }).click();
    await toast(page, 'Bookmark on Genesis 1:1 removed.');
    // The toast may come before the list's re-read has drawn: wait for the row itself to go.
    await group.locator('[data-library-row="b1"]').waitFor({ state: 'detached' });
    expect(await group.locator('[data-library-row]').count()).toBe(2);
    await page.getByRole('button', { name: 'Undo' }).click();
    await toast(page, 'Bookmark restored.');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+Shift+D');
    const again = page.getByRole('dialog', { name: 'Library' }).getByRole('region', { name: HOSTILE });
    await again.locator('[data-library-row]').nth(2).waitFor();
    expect(await again.locator('.qw-chrome-library-row-ref').allTextContents()).toEqual(['Genesis 1:1', 'Genesis 1:2', 'Genesis 1:3']);
    expect(await again.locator('.qw-chrome-bookmark-label').first().textContent()).toBe('start');
    expect(await disallowedStyles(page)).toEqual([]);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('recolours a highlight in place, and a tab switch over a dirty note edit asks first', async () => {
    const { page, problems } = await suite.open({
      highlights: [highlight('h1', G1, 'sky'), highlight('h2', G1 + 1, 'amber')],
      notes: [verseNote('n1', G1 + 5, HOSTILE)],
    });
    await page.keyboard.press('Control+Shift+H');
    const library = page.getByRole('dialog', { name: 'Library' });
    const sky = library.getByRole('region', { name: 'Sky' });
    await sky.getByRole('button', { name: 'Color of the highlight on Genesis 1:1: Sky' }).click();
    await sky.getByRole('group', { name: 'Highlight color for Genesis 1:1' }).waitFor();
    await expectAccessible(page, 'the Library on Highlights, a colour being chosen');
    await sky.getByRole('group', { name: 'Highlight color for Genesis 1:1' }).getByRole('button', { name: 'Rose highlight' }).click();
    await sky.locator('.qw-chrome-highlight-words[data-color-key="rose"]').waitFor({ state: 'attached' });
    expect(await library.locator('h3').allTextContents()).toEqual(['Amber', 'Sky']);
    await library.getByRole('tab', { name: 'Notes' }).click();
    const row = library.locator('[data-library-row="n1"]');
    await row.locator('.qw-chrome-library-row-verse[data-verse-text="shown"]').waitFor();
    const faces = await page.evaluate(() =>
      ['.qw-chrome-library-row-verse', '.qw-surface'].map((sel) => getComputedStyle(document.querySelector(sel)!).fontFamily),
    );
    expect(faces[0]).toMatch(/^"?Charis SIL"?,/);
    expect(faces[0]).toBe(faces[1]);
    expect(await row.locator('.qw-chrome-note-body').textContent()).toBe(HOSTILE);
    expect(await row.locator('img').count()).toBe(0);
    await expectAccessible(page, 'the Library on Notes');
    await row.getByRole('button', { name: 'Edit note on Genesis 1:6' }).click();
    await library.locator('.qw-chrome-note-input').fill('changed');
    await library.getByRole('tab', { name: 'Bookmarks' }).click();
    await library.getByRole('group', { name: 'Unsaved note' }).waitFor();
    await library.getByRole('button', { name: 'Keep writing' }).click();
    // Escape cancels the edit and stays; a second Escape closes the Library.
    await page.keyboard.press('Escape');
    await library.locator('.qw-chrome-note-input').waitFor({ state: 'detached' });
    expect(await library.isVisible()).toBe(true);
    await page.keyboard.press('Escape');
    await library.waitFor({ state: 'detached' });
    expect(problems).toEqual([]);
    await page.close();
  });
});
