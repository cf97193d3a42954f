import { beforeEach, describe, expect, it } from 'vitest';
import { type Frame, partial, readAnchor, runBoxes, scrollTargetFor, verseRect } from './column';

// A column laid out by hand: each element's box is given in content coordinates (the box's
// top is at 0 and the text is scrolled by `scrollTop`), as the keeper reads them in a frame.
function column(html: string): HTMLElement {
  const col = document.createElement('div');
  col.innerHTML = html;
  document.body.replaceChildren(col);
  return col;
}

function place(el: Element, top: number, height: number, scrollTop: number): void {
  el.getBoundingClientRect = () => new DOMRect(0, top - scrollTop, 100, height);
  el.getClientRects = () => [new DOMRect(0, top - scrollTop, 100, height)] as unknown as DOMRectList;
}

function frame(col: HTMLElement, scrollTop: number, height: number): Frame {
  return { box: col, col, top: 0, scrollTop, height, max: 10_000, scrollHeight: 10_000, content: 10_000, inset: 0, shift: 0, ct: (r) => r.top + scrollTop };
}

const $ = (col: ParentNode, sel: string) => col.querySelector(sel)!;

describe('the element a frame holds still', () => {
  let col: HTMLElement;
  beforeEach(() => {
    col = column(`
      <div class="qw-slot" data-seq="0"><span class="qw-v" data-v="1001001" id="a">In the beginning</span></div>
      <div class="qw-slot" data-seq="1"></div>
      <div class="qw-slot" data-seq="2">
        <span class="qw-v" data-v="1002001" id="b"></span>
        <span class="qw-v" data-v="1002001" id="c">Thus the heavens</span>
        <span class="qw-v" data-v="1002002" id="d">And by the seventh day</span>
      </div>`);
  });

  it.each([
    // offset, the anchor's id (or the slot's seq), its top
    { offset: 0, want: 'a', top: 0 },
    { offset: 150, want: 'a', top: 0 },
    { offset: 250, want: 'c', top: 300 },
    { offset: 340, want: 'd', top: 340 },
    { offset: 2_000, want: 'slot 2', top: 300 },
  ])('at offset $offset it is $want', ({ offset, want, top }) => {
    place($(col, '[data-seq="0"]'), 0, 200, offset);
    place($(col, '#a'), 0, 200, offset);
    place($(col, '[data-seq="1"]'), 200, 0, offset); // an empty slot takes no room
    place($(col, '[data-seq="2"]'), 300, 100, offset);
    place($(col, '#b'), 300, 40, offset); // a run with no text is never the anchor
    place($(col, '#c'), 300, 40, offset);
    place($(col, '#d'), 340, 60, offset);
    const anchor = readAnchor(frame(col, offset, 500), offset);
    const el = want.startsWith('slot') ? $(col, `[data-seq="${want.slice(5)}"]`) : $(col, `#${want}`);
    expect(anchor).toEqual({ el, top });
  });
});

describe('the runs read for the position', () => {
  it('come from the slots within a screen above and two below, without empty runs', () => {
    const col = column(
      [0, 1, 2, 3].map((s) => `<div class="qw-slot" data-seq="${s}"><span class="qw-v" data-v="${s + 1}"></span><span class="qw-v" data-v="${s + 100}"></span></div>`).join(''),
    );
    const offset = 1_000;
    const slots = col.querySelectorAll('.qw-slot');
    // Slot 0 ends a screen and more above the offset; slot 3 starts past two screens below it.
    [0, 600, 1_400, 2_600].forEach((top, i) => {
      place(slots[i]!, top, 300, offset);
      const [first, second] = slots[i]!.querySelectorAll('.qw-v');
      place(first!, top, 20, offset);
      place(second!, top + 20, i === 2 ? 0 : 30, offset);
    });
    expect(runBoxes(frame(col, offset, 500), offset)).toEqual([
      { verseId: 2, top: 600, bottom: 620 },
      { verseId: 101, top: 620, bottom: 650 },
      { verseId: 3, top: 1_400, bottom: 1_420 },
    ]);
  });
});

describe('where a landing shows from', () => {
  it('takes the headings, labels and cross references just above the paragraph, and nothing past them', () => {
    const col = column(`
      <p class="qw-p" id="before"><span class="qw-v" data-v="1">…</span></p>
      <h3 class="qw-hdg" id="hdg">The Creation</h3>
      <p class="qw-cross" id="cross">(John 1:1–5)</p>
      <p class="qw-p" id="p"><span class="qw-v" data-v="2" id="run">In the beginning</span></p>`);
    expect(scrollTargetFor($(col, '#run') as HTMLElement).id).toBe('hdg');
    expect(scrollTargetFor($(col, '#before span') as HTMLElement).id).toBe('before');
  });

  it('is the run itself outside a paragraph', () => {
    const col = column('<span class="qw-v" data-v="3" id="run">Lone</span>');
    expect(scrollTargetFor($(col, '#run') as HTMLElement).id).toBe('run');
  });

  it('knows a chapter whose later parts are still to come', () => {
    const col = column('<section class="qw-chapter" data-partial=""><span class="qw-v" id="a">x</span></section><section class="qw-chapter"><span class="qw-v" id="b">y</span></section>');
    expect([partial($(col, '#a')), partial($(col, '#b'))]).toEqual([true, false]);
  });
});

describe("a verse's box", () => {
  it('is the union of its runs with text, and null when none has text', () => {
    const col = column('<span class="qw-v" data-v="7" id="a">one</span><span class="qw-v" data-v="7" id="b"></span><span class="qw-v" data-v="7" id="c">two</span><span class="qw-v" data-v="8"></span>');
    $(col, '#a').getClientRects = () => [new DOMRect(40, 10, 60, 20)] as unknown as DOMRectList;
    $(col, '#b').getClientRects = () => [new DOMRect(0, 0, 500, 500)] as unknown as DOMRectList;
    $(col, '#c').getClientRects = () => [new DOMRect(0, 30, 80, 20), new DOMRect(0, 50, 30, 20)] as unknown as DOMRectList;
    const r = verseRect(col, 7)!;
    expect([r.left, r.top, r.right, r.bottom]).toEqual([0, 10, 100, 70]);
    expect(verseRect(col, 8)).toBeNull();
  });
});
