// The table of screens the frame composes, handed down by the application's root (a test
// hands its own).
import { createContext, useContext } from 'react';
import type { Screens } from '../shared/seams';

export const ScreensContext = createContext<Screens | null>(null);

export function useScreens(): Screens {
  const screens = useContext(ScreensContext);
  if (screens === null) throw new Error('the frame needs its table of screens');
  return screens;
}
