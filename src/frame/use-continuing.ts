// At start the main window continues reading once and, when there was a place to continue
// from, says where as soon as the reference has held still.
import { useEffect, useRef, useState } from 'react';
import type { FrameReaderSource, ReaderController } from '../shared/seams';

export const CONTINUING_SETTLE_MS = 600;

export interface ContinuingInputs {
  isMain: boolean;
  controller: ReaderController | null;
  source: FrameReaderSource;
  reference: string | null;
  say: (sentence: string) => void;
}

export function useContinuing({ isMain, controller, source, reference, say }: ContinuingInputs): void {
  const started = useRef(false);
  const [due, setDue] = useState(false);
  useEffect(() => {
    if (!isMain || controller === null || started.current) return;
    started.current = true;
    Promise.resolve(controller.continueReading({ push: false })).catch(() => undefined);
    source.getPosition?.('reader').then(
      (p) => {
        if (p !== null && p !== undefined) setDue(true);
      },
      () => undefined,
    );
  }, [controller, isMain, source]);
  useEffect(() => {
    if (!due || reference === null) return;
    const timer = setTimeout(() => {
      setDue(false);
      say(`Continuing at ${reference}`);
    }, CONTINUING_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [due, reference, say]);
}
