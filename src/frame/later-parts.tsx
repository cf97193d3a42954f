// A part of the frame that shows only after the reader does something (Focus gives its exit):
// loaded on first show, or at idle once the first chapter is up. The way-back pill is not one:
// the compact bars measure it in the commit that shows it.
import { lazyScreen } from '../shared/lazy-screen';

export const FocusExit = lazyScreen(() => import('./FocusExit').then((m) => m.FocusExit), { fallback: null });

export const LATER_PARTS = [FocusExit];
