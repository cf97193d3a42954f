// The main window asks for a place another device is reading at start and again on each cue;
// an offer becomes a toast whose action asks the engine to go there.
import { useEffect } from 'react';
import { getApi, isInsideShell } from '../client';
import type { ToastAction, ToastKind } from '../shared/toasts';
import { continueOfferSentence } from '../shared/sayings';

export function useContinueOffer(isMain: boolean, asks: number, toast: (kind: ToastKind, message: string, action?: ToastAction) => void): void {
  useEffect(() => {
    if (!isMain || !isInsideShell()) return;
    const api = getApi();
    if (typeof api.takeContinueOffer !== 'function' || typeof api.requestGoToVerse !== 'function') return;
    let live = true;
    api.takeContinueOffer().then(
      (offer) => {
        if (!live || offer === null || typeof offer !== 'object') return;
        toast('info', continueOfferSentence(String(offer.deviceName ?? ''), String(offer.reference ?? '')), {
          label: 'Continue',
          onClick: () => {
            api.requestGoToVerse(offer.verseId).catch((e: unknown) => console.error('ostrane: could not ask to continue there', e));
          },
        });
      },
      // Background work nobody asked for: logged, never shown.
      () => console.warn('ostrane: could not ask for a place to continue from'),
    );
    return () => {
      live = false;
    };
  }, [isMain, asks, toast]);
}
