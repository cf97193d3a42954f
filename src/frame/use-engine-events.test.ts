import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createShellClient, setApi, type OstraneEvent } from '../client';
import { resetClientForTests } from '../client/client';
import { useEngineEvents } from './use-engine-events';

afterEach(() => resetClientForTests());

/** An engine whose events the test sends. */
function engine() {
  let deliver: ((e: OstraneEvent) => void) | null = null;
  setApi(createShellClient(), (handler) => {
    deliver = handler;
    return () => {
      deliver = null;
    };
  });
  return { send: (e: OstraneEvent) => deliver?.(e), open: () => deliver !== null };
}

describe('the engine’s events in the frame', () => {
  it.each<[string, OstraneEvent, [number, number]]>([
    ['a go-to from another window is a jump', { kind: 'goToVerse', value: { verseId: 43003016 } }, [1, 0]],
    ['a change of every annotation asks for an offer again', { kind: 'annotationsChanged', value: { verseIds: [] } }, [0, 1]],
    ['a change of some verses does not', { kind: 'annotationsChanged', value: { verseIds: [43003016] } }, [0, 0]],
  ])('%s', (_, event, [jumps, asks]) => {
    const e = engine();
    const goToVerse = vi.fn();
    const everythingChanged = vi.fn();
    renderHook(() => useEngineEvents({ goToVerse, everythingChanged }));
    e.send(event);
    expect(goToVerse).toHaveBeenCalledTimes(jumps);
    if (jumps > 0) expect(goToVerse).toHaveBeenCalledWith(43003016);
    expect(everythingChanged).toHaveBeenCalledTimes(asks);
  });

  it('hands each event to the newest handlers, and stops listening when the frame goes', () => {
    const e = engine();
    const first = vi.fn();
    const second = vi.fn();
    const { rerender, unmount } = renderHook(({ goToVerse }) => useEngineEvents({ goToVerse, everythingChanged: () => undefined }), { initialProps: { goToVerse: first } });
    rerender({ goToVerse: second });
    e.send({ kind: 'goToVerse', value: { verseId: 1001001 } });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledExactlyOnceWith(1001001);
    unmount();
    expect(e.open()).toBe(false);
  });
});
