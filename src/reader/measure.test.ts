import { describe, expect, it, vi } from 'vitest';
import { afterFrames, measured, unmeasured } from './measure';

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
    measured(a);
    measured(a);
    measured(gone);
    unmeasured(gone);
    expect(frames).toHaveLength(1);
    frames.shift()!(0);
    expect(ran).toEqual(['a']);
    expect(frames).toHaveLength(1);
    frames.shift()!(16);
    expect(ran).toEqual(['a', 'again']);
  });
});

describe('work after frames', () => {
  it('runs in a task after the frames asked for have begun, and never once cancelled', () => {
    vi.useFakeTimers();
    const frames = new Map<number, FrameRequestCallback>();
    let id = 0;
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((f) => (frames.set(++id, f), id));
    vi.spyOn(window, 'cancelAnimationFrame').mockImplementation((n) => frames.delete(n));
    const frame = () => {
      const now = [...frames.values()];
      frames.clear();
      for (const f of now) f(0);
    };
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
