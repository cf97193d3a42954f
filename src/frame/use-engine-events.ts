// The engine's two events as the frame hears them: a goToVerse from another window is a jump,
// and a change of every annotation at once (sync, import) is a cue to ask for an offer again.
import { useEffect } from 'react';
import { subscribeOstraneEvents, type VerseId } from '../client';

export interface EngineEventHandlers {
  goToVerse: (verseId: VerseId) => void;
  everythingChanged: () => void;
}

export function useEngineEvents({ goToVerse, everythingChanged }: EngineEventHandlers): void {
  useEffect(
    () =>
      subscribeOstraneEvents((event) => {
        if (event.kind === 'goToVerse') goToVerse(event.value.verseId);
        else if (event.kind === 'annotationsChanged' && event.value.verseIds.length === 0) everythingChanged();
      }),
    [goToVerse, everythingChanged],
  );
}
