// The splash waits its delay before it shows, so a quick start never flashes it.
import { useEffect, useState } from 'react';

export const SPLASH_DELAY_MS = 400;

/** True once `waiting` has held for the splash delay; false again as soon as it stops. */
export function useSplashDue(waiting: boolean): boolean {
  const [due, setDue] = useState(false);
  useEffect(() => {
    if (!waiting) {
      setDue(false);
      return;
    }
    const timer = setTimeout(() => setDue(true), SPLASH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [waiting]);
  return waiting && due;
}
