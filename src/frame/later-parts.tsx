// Parts of the frame that show only after the reader does something (a jump gives the way back,
// Focus gives its exit): loaded on first show, or at idle once the first chapter is up. A way
// back drawn after its code arrives grows the dock, which the compact bars watch and measure again.
import { MorePanel, TextPanel } from '../chrome/AppBar';
import { lazyScreen } from '../shared/lazy-screen';
import { ToastList } from './ToastHost';

export const ReturnPill = lazyScreen(() => import('../chrome/ReturnPill').then((m) => m.ReturnPill), { fallback: null });
export const FocusExit = lazyScreen(() => import('./FocusExit').then((m) => m.FocusExit), { fallback: null });

export const LATER_PARTS = [ReturnPill, FocusExit, MorePanel, TextPanel, ToastList];
