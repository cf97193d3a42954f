// The root of the main and passage windows: opens the command client, then mounts the
// providers and the frame; a client that fails or never answers gives the failure form.
import { useEffect, useState } from 'react';
import { initApi, type VerseId } from './client';
import { loadFirstFaces } from './reader/faces';
import { AppProvider } from './shared/app-state';
import { LayoutProvider } from './shared/layout';
import { PrefsProvider } from './shared/prefs-provider';
import { SCREENS } from './frame/screens';
import { ScreensContext } from './frame/screens-context';
import type { Screens } from './shared/seams';
import { Shell } from './frame/Shell';
import { OPENING_SENTENCE, Splash } from './frame/Splash';
import { SPLASH_DELAY_MS } from './frame/splash-delay';
// Where a closing dialog gives the focus back is followed from the start: a dialog whose code
// arrives later finds the focus already dropped by the inert page behind it, and would have no
// record of the control that opened it.
import './reader/focus-return';

export { SPLASH_DELAY_MS } from './frame/splash-delay';
export const INIT_CEILING_MS = 10_000;
export const TOO_SLOW = 'the reader did not open in time. Try again, or close the app and open it again.';

export function failureText(e: unknown): string {
  const message = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return message.trim() === '' ? 'the adapter gave no reason' : message;
}

export function App({ passageVerse = null, screens = SCREENS }: { passageVerse?: VerseId | null; screens?: Screens }) {
  const [attempt, setAttempt] = useState(0);
  const [ready, setReady] = useState(false);
  const [splash, setSplash] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let settled = false;
    const splashTimer = setTimeout(() => setSplash(true), SPLASH_DELAY_MS);
    const ceiling = setTimeout(() => {
      if (settled) return;
      settled = true;
      clearTimeout(splashTimer);
      setFailure((f) => f ?? TOO_SLOW);
    }, INIT_CEILING_MS);
    const stop = () => {
      settled = true;
      clearTimeout(splashTimer);
      clearTimeout(ceiling);
    };
    let start: Promise<unknown>;
    try {
      start = initApi();
      // After the early requests: the faces' bytes come through the same main loop as the answers.
      void loadFirstFaces();
    } catch (e) {
      start = Promise.reject(e);
    }
    start.then(
      () => {
        if (settled) return;
        stop();
        setReady(true);
      },
      (e: unknown) => {
        if (settled) return;
        stop();
        setFailure((f) => f ?? failureText(e));
      },
    );
    return stop;
  }, [attempt]);

  if (failure !== null) {
    return (
      <Splash
        status={OPENING_SENTENCE}
        failure={failure}
        onRetry={() => {
          setFailure(null);
          setSplash(false);
          setAttempt((n) => n + 1);
        }}
      />
    );
  }
  if (!ready) return splash ? <Splash status={OPENING_SENTENCE} /> : null;
  return (
    <ScreensContext.Provider value={screens}>
      <PrefsProvider>
        <LayoutProvider>
          <AppProvider>
            <Shell passageVerse={passageVerse} />
          </AppProvider>
        </LayoutProvider>
      </PrefsProvider>
    </ScreensContext.Provider>
  );
}
