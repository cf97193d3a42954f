import { describe, expect, it, vi } from 'vitest';
import { afterFrames, afterMeasure, FrameTurns, measured, unmeasured } from './measure';

/** Animation frames by hand: `frame()` runs the callbacks asked for before it. */
function fakeFrames() {
  const frames = new Map<number, FrameRequestCallback>();
  let id = 0;
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((f) => (frames.set(++id, f), id));
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((n) => frames.delete(n));
  const frame = () => {
    const now = [...frames.values()];
    frames.clear();
    for (const f of now) f(0);
  };
  return { frames, frame };
}

describe('the measure phase', () => {
  it('runs each piece of work once in the next frame, however often it was asked, and work asked during it in the frame after', () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((f) => frames.push(f));
    const ran: string[] = [];
    const again = () => ran.push('again');
    const a = () => {
      ran.push('a');
      measured(again);
    };
    const gone = () => ran.push('gone');
    afterMeasure(() => ran.push('write'));
    measured(a);
    measured(a);
    measured(gone);
    unmeasured(gone);
    expect(frames).toHaveLength(1);
    frames.shift()!(0);
    // Work that only writes comes after the reads of its frame, though asked for first.
    expect(ran).toEqual(['a', 'write']);
    expect(frames).toHaveLength(1);
    frames.shift()!(16);
    expect(ran).toEqual(['a', 'write', 'again']);
  });
});

describe('work after frames', () => {
  it('runs in a task after the frames asked for have begun, and never once cancelled', () => {
    vi.useFakeTimers();
    const { frames, frame } = fakeFrames();
    const ran: string[] = [];
    afterFrames(() => ran.push('later'));
    const early = afterFrames(() => ran.push('cancelled in a frame'));
    const late = afterFrames(() => ran.push('cancelled in its task'));
    frame();
    vi.runAllTimers();
    expect(ran).toEqual([]);
    early();
    frame();
    late();
    expect(frames.size).toBe(0);
    vi.runAllTimers();
    expect(ran).toEqual(['later']);
    vi.useRealTimers();
  });
});

describe('turns a frame', () => {
  it('gives one turn a frame to the lowest key waiting, after the frame\'s measure phase, and none to work withdrawn', () => {
    const { frames, frame } = fakeFrames();
    const ran: string[] = [];
    const turns = new FrameTurns();
    // The chapter lower in the band asks after the one above it, and asks again after its turn.
    turns.ask(7, () => ran.push('7'));
    const upper = () => {
      ran.push('5');
      if (ran.filter((r) => r === '5').length < 2) turns.ask(5, upper);
    };
    turns.ask(5, upper);
    const gone = turns.ask(6, () => ran.push('6'));
    expect(turns.busy).toBe(true);
    gone();
    expect(ran).toEqual([]);
    frame();
    expect(ran).toEqual(['5']);
    frame();
    expect(ran).toEqual(['5', '5']);
    frame();
    expect(ran).toEqual(['5', '5', '7']);
    expect(turns.busy).toBe(false);
    frame();
    expect(ran).toEqual(['5', '5', '7']);
    expect(frames.size).toBe(0);
    // Work withdrawn before its frame never runs.
    turns.ask(1, () => ran.push('1'))();
    frame();
    expect(ran).toEqual(['5', '5', '7']);
  });

  it('gives way for one frame to each new landing, and no longer, so a landing waiting for the work is not kept waiting', () => {
    const { frame } = fakeFrames();
    let landing: object | null = null;
    const turns = new FrameTurns(() => landing);
    let ran = 0;
    const more = () => {
      ran++;
      turns.ask(1, more);
    };
    turns.ask(1, more);
    frame();
    expect(ran).toBe(1);
    landing = {};
    frame();
    expect(ran).toBe(1);
    // The same landing, still waiting: the work goes on.
    frame();
    expect(ran).toBe(2);
    landing = {};
    frame();
    expect(ran).toBe(2);
    landing = null;
    frame();
    expect(ran).toBe(3);
  });
});
