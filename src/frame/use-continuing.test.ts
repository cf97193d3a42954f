import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Position } from '../client';
import type { FrameReaderSource, ReaderController } from '../shared/seams';
import { CONTINUING_SETTLE_MS, useContinuing } from './use-continuing';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const controller = () => ({ continueReading: vi.fn(() => Promise.resolve()) }) as unknown as ReaderController & { continueReading: ReturnType<typeof vi.fn> };
const stored = (p: Position | null): FrameReaderSource => ({ getPosition: vi.fn(() => Promise.resolve(p)) });
const PLACE = { verseId: 45008028 } as Position;

interface Props {
  isMain: boolean;
  controller: ReaderController | null;
  reference: string | null;
}

function mount(source: FrameReaderSource, initial: Props) {
  const say = vi.fn();
  const hook = renderHook((p: Props) => useContinuing({ ...p, source, say }), { initialProps: initial });
  return { ...hook, say };
}

describe('continuing at start', () => {
  it('continues once, and says where after the reference has held still', async () => {
    const c = controller();
    const { rerender, say } = mount(stored(PLACE), { isMain: true, controller: null, reference: null });
    rerender({ isMain: true, controller: c, reference: null });
    await act(async () => undefined);
    expect(c.continueReading).toHaveBeenCalledExactlyOnceWith({ push: false });
    rerender({ isMain: true, controller: c, reference: 'Romans 8:1' });
    act(() => vi.advanceTimersByTime(CONTINUING_SETTLE_MS - 1));
    // The place moved on before it settled: the wait starts again and names where it rests.
    rerender({ isMain: true, controller: c, reference: 'Romans 8:28' });
    act(() => vi.advanceTimersByTime(CONTINUING_SETTLE_MS - 1));
    expect(say).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(say).toHaveBeenCalledExactlyOnceWith('Continuing at Romans 8:28');
    rerender({ isMain: true, controller: controller(), reference: 'John 1:1' });
    act(() => vi.advanceTimersByTime(CONTINUING_SETTLE_MS * 2));
    expect(say).toHaveBeenCalledOnce();
  });

  it.each<[string, FrameReaderSource, boolean, number]>([
    ['says nothing with no place stored', stored(null), true, 1],
    ['neither continues nor speaks in a passage window', stored(PLACE), false, 0],
  ])('%s', async (_, source, isMain, continued) => {
    const c = controller();
    const { say } = mount(source, { isMain, controller: c, reference: 'Genesis 1:1' });
    await act(async () => undefined);
    act(() => vi.advanceTimersByTime(CONTINUING_SETTLE_MS * 2));
    expect(c.continueReading).toHaveBeenCalledTimes(continued);
    expect(say).not.toHaveBeenCalled();
  });
});
