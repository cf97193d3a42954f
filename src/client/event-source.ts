// The upstream side of the native event channels; loaded on demand, inside the shell only.
import type { OstraneEvent } from './records';
import { nativeApi, type NativeEventTarget, type NativeUnlisten } from './native';

export const ENGINE_CHANNEL = 'ostrane://event';
export const MENU_CHANNEL = 'menu://command';

/** One listener on one channel; the returned function ends it (a second call does nothing). */
export function subscribeChannel(
  channel: string,
  handler: (payload: unknown) => void,
  target?: NativeEventTarget,
): () => void {
  let active = true;
  let unlisten: NativeUnlisten | null = null;
  const fail = (e: unknown) => {
    active = false;
    console.error(`ostrane: could not listen on ${channel}`, e);
  };
  const native = nativeApi();
  if (native === null) {
    fail('the desktop shell is not available');
  } else {
    let pending: Promise<NativeUnlisten>;
    try {
      pending = native.event.listen(
        channel,
        (message) => {
          if (active) handler(message.payload);
        },
        target === undefined ? undefined : { target },
      );
    } catch (e) {
      pending = Promise.reject(e);
    }
    pending.then(
      (u) => {
        if (active) unlisten = u;
        else u();
      },
      (e: unknown) => {
        if (active) fail(e);
      },
    );
  }
  return () => {
    if (!active) return;
    active = false;
    const u = unlisten;
    unlisten = null;
    if (u !== null) u();
  };
}

const isVerseId = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v);

/** The payload as an engine event when it has the shape of one of the kinds the page knows. */
export function asOstraneEvent(payload: unknown): OstraneEvent | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { kind, value } = payload as { kind?: unknown; value?: unknown };
  const v = (typeof value === 'object' && value !== null ? value : {}) as Record<string, unknown>;
  switch (kind) {
    case 'annotationsChanged':
      return Array.isArray(v.verseIds) && v.verseIds.every(isVerseId) ? { kind, value: { verseIds: v.verseIds } } : null;
    case 'goToVerse':
      return isVerseId(v.verseId) ? { kind, value: { verseId: v.verseId } } : null;
    case 'openUrl':
      return typeof v.url === 'string' ? { kind, value: { url: v.url } } : null;
    case 'indexReady':
      return { kind };
    default:
      return null;
  }
}

export function onOstraneEvent(handler: (event: OstraneEvent) => void): () => void {
  return subscribeChannel(ENGINE_CHANNEL, (payload) => {
    const event = asOstraneEvent(payload);
    if (event !== null) handler(event);
    else console.error('ostrane: an engine event of an unknown form was dropped', payload);
  });
}

export function onMenuCommand(label: string | null, handler: (id: string) => void): () => void {
  return subscribeChannel(
    MENU_CHANNEL,
    (payload) => {
      if (typeof payload === 'string') handler(payload);
    },
    label === null ? undefined : { kind: 'WebviewWindow', label },
  );
}
