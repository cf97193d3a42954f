// A screen the first chapter does not need: its code loads when it first shows, or earlier
// when preloaded, and the frame's quiet placeholder stands in for the moment between.
import { lazy, Suspense, useState, useSyncExternalStore, type ComponentType, type ReactNode } from 'react';

export interface LazyScreen<P extends object> {
  (props: P): React.JSX.Element;
  /** Starts loading the screen's code; answers when it is ready. */
  preload: () => Promise<unknown>;
}

export function ScreenPending() {
  return <div className="qw-chrome-pending" aria-busy="true" />;
}

/** Loads once and answers the same promise after; a failed load is tried again by the next call. */
export function loadOnce<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () => {
    loading ??= load().catch((e: unknown) => {
      loading = null;
      throw e;
    });
    return loading;
  };
}

/**
 * A part that draws nothing while it loads (a pill, a button) passes `fallback: null`; one whose
 * stand-in takes presses for it (a field already typed in) passes `standIn`, drawn with its props.
 */
export function lazyScreen<P extends object>(
  load: () => Promise<ComponentType<P>>,
  options: { fallback?: ReactNode; standIn?: ComponentType<P> } = {},
): LazyScreen<P> {
  const { standIn: StandIn } = options;
  const fallback = options.fallback === undefined ? <ScreenPending /> : options.fallback;
  const fallbackFor = (props: P): ReactNode => (StandIn === undefined ? fallback : <StandIn {...props} />);
  let ready: ComponentType<P> | null = null;
  // A failed load may be tried again the next time the screen opens.
  const get = loadOnce(() =>
    load().then((component) => {
      ready = component;
      return { default: component };
    }),
  );
  const Inner = lazy(get);
  const Screen = (props: P) => {
    // Loaded code draws in the same pass as its opener; a mount made while it loaded keeps its
    // boundary for its life, so the screen is never mounted twice.
    const [Loaded] = useState(() => ready);
    if (Loaded !== null) return <Loaded {...props} />;
    return (
      <Suspense fallback={fallbackFor(props)}>
        <Inner {...props} />
      </Suspense>
    );
  };
  Screen.preload = get;
  return Screen;
}

/** Code the first frame does not need, as a store: null until it has loaded, then the module. */
export interface LateModule<T> {
  /** Starts loading it, or answers the load under way; a failed load is tried again the next time. */
  load: () => Promise<T>;
  current: () => T | null;
  subscribe: (listener: () => void) => () => void;
}

export function lateModule<T>(load: () => Promise<T>): LateModule<T> {
  let loaded: T | null = null;
  const listeners = new Set<() => void>();
  return {
    load: loadOnce(() =>
      load().then((m) => {
        loaded = m;
        for (const l of [...listeners]) l();
        return m;
      }),
    ),
    current: () => loaded,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The module once it has loaded; the component draws again when it arrives. */
export function useLateModule<T>(late: LateModule<T>): T | null {
  return useSyncExternalStore(late.subscribe, late.current);
}

/**
 * Runs `use` with the module: at once when it is here, else once it has arrived, in the order the
 * calls were made, so a press made before its code came does its work then.
 */
export function withLate<T>(late: LateModule<T>, use: (module: T) => void): void {
  const now = late.current();
  if (now !== null) {
    use(now);
    return;
  }
  late.load().then(use, () => undefined);
}
