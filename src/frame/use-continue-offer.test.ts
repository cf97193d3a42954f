import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installNativeDouble, type NativeDouble } from '../../tests/support/native-double.js';
import { createShellClient, setApi } from '../client';
import { resetClientForTests } from '../client/client';
import { useContinueOffer } from './use-continue-offer';

afterEach(() => {
  resetClientForTests();
  delete window.__OSTRANE__;
});

const OFFER = { deviceName: 'Kitchen laptop', reference: 'Romans 8:28', verseId: 45008028 };

function shell(offers: unknown[]): NativeDouble {
  const native = installNativeDouble(window, { responders: { takeContinueOffer: () => offers.shift() ?? null, requestGoToVerse: () => null } });
  setApi(createShellClient());
  return native;
}

const settle = () => act(() => new Promise<void>((r) => setTimeout(r, 0)).then(() => new Promise<void>((r) => setTimeout(r, 0))));
const asked = (native: NativeDouble, name: string) => native.calls.filter((c) => c.name === name);

describe('the offer to continue from another device', () => {
  it('becomes a toast whose Continue asks the engine to go there', async () => {
    const native = shell([OFFER]);
    const toast = vi.fn();
    renderHook(() => useContinueOffer(true, 0, toast));
    await settle();
    expect(toast).toHaveBeenCalledOnce();
    const [kind, message, action] = toast.mock.calls[0]!;
    expect([kind, message, action.label]).toEqual(['info', 'Continue from Kitchen laptop — Romans 8:28?', 'Continue']);
    action.onClick();
    await settle();
    expect(asked(native, 'requestGoToVerse').map((c) => c.args)).toEqual([{ verseId: 45008028 }]);
  });

  it('asks again on each cue, and says nothing when no device has a place', async () => {
    const native = shell([null, OFFER]);
    const toast = vi.fn();
    const { rerender } = renderHook(({ asks }) => useContinueOffer(true, asks, toast), { initialProps: { asks: 0 } });
    await settle();
    expect(toast).not.toHaveBeenCalled();
    rerender({ asks: 1 });
    await settle();
    expect(asked(native, 'takeContinueOffer')).toHaveLength(2);
    expect(toast).toHaveBeenCalledOnce();
  });

  it('is never asked for by a passage window, and an answer after the frame went is dropped', async () => {
    const native = shell([OFFER]);
    const toast = vi.fn();
    renderHook(() => useContinueOffer(false, 0, toast));
    await settle();
    expect(asked(native, 'takeContinueOffer')).toHaveLength(0);
    const { unmount } = renderHook(() => useContinueOffer(true, 0, toast));
    unmount();
    await settle();
    expect(asked(native, 'takeContinueOffer')).toHaveLength(1);
    expect(toast).not.toHaveBeenCalled();
  });
});
