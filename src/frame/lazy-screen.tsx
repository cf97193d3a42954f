// A screen the first chapter does not need: its code loads when it first shows, or earlier
// when preloaded, and the frame's quiet placeholder stands in for the moment between.
import { lazy, Suspense, type ComponentType } from 'react';

export interface LazyScreen<P extends object> {
  (props: P): React.JSX.Element;
  /** Starts loading the screen's code; answers when it is ready. */
  preload: () => Promise<unknown>;
}

export function ScreenPending() {
  return <div className="qw-chrome-pending" aria-busy="true" />;
}

export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  let loading: Promise<{ default: ComponentType<P> }> | null = null;
  const get = () => {
    // A failed load may be tried again the next time the screen opens.
    loading ??= load().then(
      (component) => ({ default: component }),
      (e: unknown) => {
        loading = null;
        throw e;
      },
    );
    return loading;
  };
  const Inner = lazy(get);
  const Screen = (props: P) => (
    <Suspense fallback={<ScreenPending />}>
      <Inner {...props} />
    </Suspense>
  );
  Screen.preload = get;
  return Screen;
}
