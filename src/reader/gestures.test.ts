import { afterEach, describe, expect, it } from 'vitest';
import { LEFT_ALONE, PressTracker } from './gestures';

afterEach(() => {
  document.body.innerHTML = '';
});

function target(className: string): Element {
  document.body.innerHTML = `<div class="qw-scroll"><p class="qw-p"><span class="${className}"><b>x</b></span></p></div>`;
  return document.querySelector('b')!;
}

describe('one classifier for every press', () => {
  it.each<[string, string, 'pointer' | 'touch', number, number, string]>([
    ['a quick leftward stroke on the text, by touch, to the next chapter', 'qw-v', 'touch', 90, 100, 'turn 1'],
    ['the same stroke rightwards, to the previous', 'qw-v', 'touch', -90, 100, 'turn -1'],
    ['a stroke too slow', 'qw-v', 'touch', 90, 900, 'none'],
    ['a still press on the text', 'qw-v', 'pointer', 2, 100, 'tap'],
    ['a mouse drag sideways', 'qw-v', 'pointer', 90, 100, 'none'],
    ...LEFT_ALONE.split(', ').flatMap((sel): [string, string, 'pointer' | 'touch', number, number, string][] => [
      [`a stroke on ${sel}`, sel.slice(1), 'touch', 90, 100, 'none'],
      [`a still press on ${sel}`, sel.slice(1), 'pointer', 0, 100, 'none'],
    ]),
  ])('%s', (_, cls, path, dx, ms, said) => {
    const presses = new PressTracker();
    presses.start(target(cls), 100, 100, path === 'touch', 1_000);
    const r = presses.release(100 - dx, 100, 1_000 + ms, true, true, true);
    expect(r.kind === 'turn' ? `turn ${r.direction}` : r.kind).toBe(said);
  });

  it('turns once however many paths report the end, and not at all with a selection open', () => {
    const presses = new PressTracker();
    presses.start(target('qw-v'), 100, 100, true, 0);
    expect(presses.release(10, 100, 100, true, false, false)).toEqual({ kind: 'turn', direction: 1 });
    expect(presses.release(10, 100, 100, true, true, true)).toEqual({ kind: 'none' });
    presses.start(target('qw-v'), 100, 100, true, 0);
    expect(presses.release(10, 100, 100, false, true, true)).toEqual({ kind: 'none' });
  });

  it("lets the touch start of a press the pointer began keep the pointer's start", () => {
    const presses = new PressTracker();
    const t = target('qw-v');
    presses.start(t, 100, 100, true, 0);
    presses.start(t, 300, 100, true, 50, false);
    expect(presses.release(10, 100, 100, true, true, true)).toEqual({ kind: 'turn', direction: 1 });
  });
});
