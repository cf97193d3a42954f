// Nothing that calls the engine mounts before the command client is ready: inside the shell the
// adapter exists only once initApi has loaded the event module and opened the event channel.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import type { OstraneApi } from './api';
import { initApi, peekApi } from './client';

export type ApiStart =
  | { status: 'starting' }
  | { status: 'ready'; api: OstraneApi }
  | { status: 'failed'; error: unknown };

/**
 * Starts the client once per mount and follows it: "starting", then "ready" with the adapter, or
 * "failed" with the reason. retry() starts it again after a failure.
 */
export function useApiStart(): { start: ApiStart; retry: () => void } {
  const [start, setStart] = useState<ApiStart>(() => {
    const ready = peekApi();
    return ready === null ? { status: 'starting' } : { status: 'ready', api: ready };
  });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    initApi().then(
      (ready) => {
        if (live) setStart({ status: 'ready', api: ready });
      },
      (error: unknown) => {
        if (live) setStart({ status: 'failed', error });
      },
    );
    return () => {
      live = false;
    };
  }, [attempt]);
  const retry = useCallback(() => {
    setStart({ status: 'starting' });
    setAttempt((n) => n + 1);
  }, []);
  return { start, retry };
}

export interface ApiGateProps {
  /** Mounted only once the client is ready. */
  children: ReactNode;
  /** Shown while the client starts (nothing by default). */
  starting?: ReactNode;
  /** Shown when the client could not start. */
  failed?: (error: unknown, retry: () => void) => ReactNode;
}

/** Mounts its children once initApi has resolved, so their first effects may call the engine. */
export function ApiGate({ children, starting = null, failed }: ApiGateProps): ReactNode {
  const { start, retry } = useApiStart();
  if (start.status === 'ready') return children;
  if (start.status === 'failed') return failed === undefined ? null : failed(start.error, retry);
  return starting;
}
