// Which window this page is, read from its address before anything mounts.
import {
  currentEventSource,
  getApi,
  initApi,
  isInsideShell,
  isTopicsWindowAddress,
  passageWindowVerseId,
  setApi,
  type EventSource,
  type VerseId,
} from '../client';
import { TOPICS_MEMORY_KEYS } from '../finding/topics-shared';

export type WindowKind =
  | { kind: 'main' }
  | { kind: 'passage'; verseId: VerseId }
  | { kind: 'topics' };

export function windowKind(search: string = window.location.search, insideShell: boolean = isInsideShell()): WindowKind['kind'] {
  if (isTopicsWindowAddress(search)) return 'topics';
  if (insideShell && passageWindowVerseId(search) !== null) return 'passage';
  return 'main';
}

/** The first subscription also gets one goToVerse for the window's verse, on a later task; no IPC is made for it. */
export function withInjectedJump(upstream: EventSource | null, verseId: VerseId): EventSource {
  let injected = false;
  return (handler) => {
    const close = upstream === null ? () => undefined : upstream(handler);
    if (!injected) {
      injected = true;
      setTimeout(() => handler({ kind: 'goToVerse', value: { verseId } }), 0);
    }
    return close;
  };
}

/** Forgets the Topics window's memory (the main window does this at start). */
export function clearTopicsMemory(keys: readonly string[] = TOPICS_MEMORY_KEYS, storage: Storage | null = safeStorage()): void {
  if (storage === null) return;
  for (const key of keys) {
    try {
      storage.removeItem(key);
    } catch {
      // A storage that refuses leaves the memory as it was.
    }
  }
}

function safeStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export async function startWindow(): Promise<WindowKind> {
  const kind = windowKind();
  if (kind === 'topics') {
    return { kind: 'topics' };
  }
  if (kind === 'passage') {
    const verseId = passageWindowVerseId()!;
    try {
      await initApi();
      setApi(getApi(), withInjectedJump(currentEventSource(), verseId));
    } catch (e) {
      // The frame's own start shows the failure and offers Try again.
      console.error('ostrane: the command client could not start', e);
    }
    return { kind: 'passage', verseId };
  }
  // The client's lazily loaded part starts loading at once; the frame's start waits for the same promise.
  initApi().catch(() => undefined);
  clearTopicsMemory();
  return { kind: 'main' };
}
