// The presentation preferences kept in "prefs.json": their defaults, how a stored file
// is accepted, and the scripture-size ladder.
import { highlights } from '../design/zvo-theme';

export interface Prefs {
  'theme.mode': 'light' | 'dark' | 'system';
  'theme.accent': string;
  'ui.density': 'comfortable' | 'compact' | 'dense';
  'read.presentation': 'study' | 'read';
  'read.scriptureSize': number;
  'read.sizeFollowsSystem': boolean;
  'read.measure': 'narrow' | 'book' | 'wide';
  'read.leading': 'tight' | 'book' | 'loose';
  'read.justify': boolean;
  'read.verseNumbers': boolean;
  'read.sectionHeadings': boolean;
  'read.chapterEndFootnotes': boolean;
  'read.tapToToggleChrome': boolean;
  'read.wordsOfChrist': boolean;
  'read.copyIncludesReference': boolean;
  'annotate.lastColor': string;
  'panels.outline': boolean;
  'panels.notesMargin': boolean;
  'shortcuts.overrides': Record<string, string>;
  'app.firstRunStrip': 'undecided' | 'show' | 'dismissed';
}

export type PrefKey = keyof Prefs;

export const DEFAULT_PREFS: Readonly<Prefs> = Object.freeze({
  'theme.mode': 'system',
  'theme.accent': 'brivel',
  'ui.density': 'compact',
  'read.presentation': 'study',
  'read.scriptureSize': 18,
  'read.sizeFollowsSystem': true,
  'read.measure': 'book',
  'read.leading': 'book',
  'read.justify': true,
  'read.verseNumbers': true,
  'read.sectionHeadings': true,
  'read.chapterEndFootnotes': true,
  'read.tapToToggleChrome': true,
  'read.wordsOfChrist': true,
  'read.copyIncludesReference': true,
  'annotate.lastColor': 'amber',
  'panels.outline': true,
  'panels.notesMargin': false,
  'shortcuts.overrides': {},
  'app.firstRunStrip': 'undecided',
} satisfies Prefs);

export const PREF_KEYS = Object.keys(DEFAULT_PREFS) as PrefKey[];

function defaults(): Prefs {
  return { ...DEFAULT_PREFS, 'shortcuts.overrides': {} };
}

function acceptable(value: unknown, fallback: unknown): boolean {
  if (Array.isArray(value) !== Array.isArray(fallback)) return false;
  if (typeof value !== typeof fallback) return false;
  if (typeof fallback === 'object' && fallback !== null) return typeof value === 'object' && value !== null;
  return true;
}

/** Takes each stored value whose type is its default's; the rest keep their defaults. */
export function coerce(stored: Readonly<Record<string, unknown>>, coarsePointer: boolean): Prefs {
  const out = defaults() as unknown as Record<string, unknown>;
  for (const key of PREF_KEYS) {
    if (!Object.prototype.hasOwnProperty.call(stored, key)) continue;
    const value = stored[key];
    if (acceptable(value, DEFAULT_PREFS[key])) out[key] = value;
  }
  if (!Object.prototype.hasOwnProperty.call(stored, 'read.sizeFollowsSystem') && typeof stored['read.scriptureSize'] === 'number') {
    out['read.sizeFollowsSystem'] = false;
  }
  if (typeof stored['ui.density'] !== 'string' && coarsePointer) out['ui.density'] = 'comfortable';
  return out as unknown as Prefs;
}

export const SIZE_STEPS = [14, 15, 16, 18, 20, 23, 26, 29, 32, 36] as const;
export const DEFAULT_SIZE = 18;
const SIZE_MIN = SIZE_STEPS[0];
const SIZE_MAX = SIZE_STEPS[SIZE_STEPS.length - 1]!;

/** The size a stored value renders at: a hand-edited or broken size outside the ladder's span renders as the default. */
export function renderedSize(stored: unknown): number {
  if (typeof stored !== 'number' || !Number.isFinite(stored) || stored < SIZE_MIN || stored > SIZE_MAX) return DEFAULT_SIZE;
  return stored;
}

/** The ladder step from a size; a size that is not a step moves as 18 would. */
export function stepSize(current: number, direction: -1 | 0 | 1): number {
  if (direction === 0) return DEFAULT_SIZE;
  let index = (SIZE_STEPS as readonly number[]).indexOf(current);
  if (index < 0) index = (SIZE_STEPS as readonly number[]).indexOf(DEFAULT_SIZE);
  const next = Math.min(SIZE_STEPS.length - 1, Math.max(0, index + direction));
  return SIZE_STEPS[next]!;
}

export const PALETTE_KEYS: readonly string[] = highlights.map((h) => h.key);

/** The last colour used, when it is one the palette offers; else the first palette key. */
export function lastColor(prefs: Prefs): string {
  const stored = prefs['annotate.lastColor'];
  return PALETTE_KEYS.includes(stored) ? stored : (PALETTE_KEYS[0] ?? 'amber');
}
