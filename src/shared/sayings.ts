// The frame's own sentences built from outside text; they are only ever rendered as text.
import type { AppView, Overlay } from './seams';

export const TOPIC_PATH_MAX = 28;

/** Where a jump was made from; `landed` once the reader's history shows the jump. */
export type JumpOrigin =
  | { kind: 'view'; view: 'topics' | 'search' | 'preface' | 'aboutBsb' | 'reader' | 'notes'; depthBefore: number; landed?: boolean }
  | { kind: 'overlay'; overlay: Overlay; depthBefore: number; place?: string | null; landed?: boolean };

/** The way-back bar's label, or null for no bar. */
export function wayBackLabel(origin: JumpOrigin | null, topicPath: string | null): string | null {
  if (origin === null) return null;
  if (origin.kind === 'overlay') {
    const o = origin.overlay;
    if (o.kind !== 'search') return 'Library';
    if (o.mode === 'goTo') return origin.place ?? 'Go to';
    return 'Search';
  }
  if (origin.view === 'topics') {
    return topicPath !== null && topicPath.length > 0 && [...topicPath].length <= TOPIC_PATH_MAX ? topicPath : 'Topics';
  }
  if (origin.view === 'search') return 'Search Results';
  return null;
}

export function continueOfferSentence(deviceName: string, reference: string): string {
  const who = deviceName.trim() === '' ? 'your other device' : deviceName;
  return `Continue from ${who} — ${reference}?`;
}

/** The app bar's reference: the view's name for Topics and Search Results, else the reader's position. */
export function headerReference(view: AppView, readerPosition: string | null): string | null {
  if (view === 'topics') return 'Topics';
  if (view === 'search') return 'Search Results';
  return readerPosition;
}
