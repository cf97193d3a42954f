import { act, renderHook } from '@testing-library/react';
import { useSyncExternalStore } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { AppStore } from '../shared/app-store';
import type { AppView, ReaderController, ReaderSnapshot, TopicsWayBack } from '../shared/seams';
import { testScreens } from './screens.fixture';
import { useWayBack } from './use-way-back';

/** A reader whose place moves as the real one's does: a jump pushes a place, Back pops one. */
function reader(start = 'Psalm 23:1') {
  const listeners = new Set<() => void>();
  const history: string[] = [];
  let snapshot: ReaderSnapshot = { verse: 19023001, referenceText: start, historyDepth: 0 };
  const publish = (referenceText: string) => {
    snapshot = { verse: 1, referenceText, historyDepth: history.length };
    for (const l of Array.from(listeners)) l();
  };
  const controller = {
    subscribe: (l: () => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    getSnapshot: () => snapshot,
    jumpTo: vi.fn(),
    back: vi.fn(() => publish(history.pop() ?? snapshot.referenceText!)),
  } as unknown as ReaderController & { jumpTo: ReturnType<typeof vi.fn>; back: ReturnType<typeof vi.fn> };
  /** The reader lands somewhere new, as after a jump. */
  const land = (ref: string) =>
    act(() => {
      history.push(snapshot.referenceText!);
      publish(ref);
    });
  return { controller, land };
}

const NOTHING: ReaderSnapshot = { verse: null, referenceText: null, historyDepth: 0 };

function mount({ view = 'reader' as AppView, topics = { topicPath: null, next: null, advance: () => null } as TopicsWayBack } = {}) {
  const store = new AppStore(view);
  const r = reader();
  const topicsLeftByJump = vi.fn();
  const screens = testScreens({ useTopicsWayBack: () => topics, topicsLeftByJump });
  const recordVisit = vi.fn(() => Promise.resolve());
  const clearSelection = vi.fn();
  const hook = renderHook(
    ({ controller }: { controller: ReaderController | null }) => {
      const snapshot = useSyncExternalStore(controller?.subscribe ?? (() => () => undefined), controller?.getSnapshot ?? (() => NOTHING));
      return useWayBack({ store, controller, snapshot, source: { recordVisit }, screens, clearSelection, onJump: () => undefined });
    },
    { initialProps: { controller: r.controller as ReaderController | null } },
  );
  return { store, ...r, hook, topicsLeftByJump, recordVisit, clearSelection, pill: () => hook.result.current.pill };
}

describe('the way back', () => {
  it('returns to the Library after a jump from it: the reader goes back and the tab opens again', () => {
    const m = mount();
    act(() => m.store.setOverlay({ kind: 'bookmarks' }));
    act(() => m.hook.result.current.jumpToVerse(43003016, undefined, { kind: 'bookmarks' }));
    expect(m.clearSelection).toHaveBeenCalledOnce();
    expect(m.controller.jumpTo).toHaveBeenCalledExactlyOnceWith(43003016, {});
    expect(m.recordVisit).toHaveBeenCalledWith(43003016);
    m.land('John 3:16');
    expect(m.pill()?.label).toBe('Library');
    act(() => m.pill()!.onReturn());
    expect(m.controller.back).toHaveBeenCalledOnce();
    expect(m.store.get().overlay).toEqual({ kind: 'bookmarks' });
    expect(m.pill()).toBeNull();
  });

  it.each<[string, (m: ReturnType<typeof mount>) => void]>([
    ['Back takes the reader to where the jump was made', (m) => m.controller.back()],
    ['the reader leaves for another view', (m) => m.store.setView('search')],
    ['the Library opens again by another route', (m) => m.store.setOverlay({ kind: 'bookmarks' })],
  ])('is spent when %s', (_, spend) => {
    const m = mount();
    act(() => m.hook.result.current.jumpToVerse(43003016, undefined, { kind: 'bookmarks' }));
    m.land('John 3:16');
    expect(m.pill()).not.toBeNull();
    act(() => spend(m));
    act(() => m.store.setView('reader'));
    expect(m.pill()).toBeNull();
  });

  it('waits for the reader before the one call down, and carries the spans to paint', () => {
    const m = mount({ view: 'search' });
    m.hook.rerender({ controller: null });
    const span = { startOffset: 4, endOffset: 9 };
    act(() => m.hook.result.current.jumpToVerse(43003016, [span]));
    expect(m.controller.jumpTo).not.toHaveBeenCalled();
    expect(m.store.get().view).toBe('reader');
    m.hook.rerender({ controller: m.controller });
    expect(m.controller.jumpTo).toHaveBeenCalledExactlyOnceWith(43003016, { spans: [{ verseId: 43003016, span }] });
  });

  it('keeps a topic page for the way back, names it, and offers its next citation in place', () => {
    const advance = vi.fn(() => 58011001);
    const m = mount({ view: 'topics', topics: { topicPath: 'Faith › Examples', next: 'Heb 11:1', advance } });
    act(() => m.hook.result.current.jumpToVerse(45005001));
    expect(m.topicsLeftByJump).toHaveBeenCalledOnce();
    m.land('Romans 5:1');
    expect([m.pill()?.label, m.pill()?.next]).toEqual(['Faith › Examples', 'Heb 11:1']);
    act(() => m.pill()!.onNext!());
    expect(m.controller.jumpTo).toHaveBeenLastCalledWith(58011001, { push: false });
    act(() => m.pill()!.onReturn());
    expect(m.store.get().view).toBe('topics');
  });
});
