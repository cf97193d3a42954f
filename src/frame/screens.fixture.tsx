// A table of screens for tests of the frame: every screen draws nothing unless a test gives one.
import type { OverlayScreenKind, Screens } from '../shared/seams';

const Nothing = () => null;

export interface ScreensOverrides extends Partial<Omit<Screens, 'overlays' | 'views' | 'bars'>> {
  overlays?: Partial<Screens['overlays']>;
  views?: Partial<Screens['views']>;
  bars?: Partial<Screens['bars']>;
}

export function testScreens(overrides: ScreensOverrides = {}): Screens {
  const overlayKinds: OverlayScreenKind[] = ['tour', 'picker', 'bookmarks', 'highlights', 'notes', 'settings', 'help', 'search'];
  const { overlays, views, bars, ...rest } = overrides;
  return {
    reader: Nothing,
    createReaderSource: () => ({}),
    preparePrint: () => null,
    notesMargin: Nothing,
    views: { topics: Nothing, search: Nothing, preface: Nothing, aboutBsb: Nothing, ...views },
    bars: { appBar: Nothing, statusStrip: Nothing, thumbBar: Nothing, ...bars },
    overlays: { ...(Object.fromEntries(overlayKinds.map((k) => [k, Nothing])) as unknown as Screens['overlays']), ...overlays },
    peek: Nothing,
    selectionToolbar: Nothing,
    verseSheet: Nothing,
    shareImage: Nothing,
    useTopicsWayBack: () => ({ topicPath: null, next: null, advance: () => null }),
    useTopicsWindowTrip: () => ({ active: false, serial: 0, label: '', next: null, advance: () => null, back: () => undefined, end: () => undefined }),
    topicsLeftByJump: () => undefined,
    preload: () => undefined,
    ...rest,
  };
}
