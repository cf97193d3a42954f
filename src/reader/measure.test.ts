import { describe, expect, it, vi } from 'vitest';
import { measured, unmeasured } from './measure';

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
