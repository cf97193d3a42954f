// The reader's presentation preferences, read from the stored preference record with their defaults.

import { DEFAULT_PREFS, type Prefs } from '../shared/prefs';

const READER_KEYS = [
  'read.presentation',
  'read.scriptureSize',
  'read.measure',
  'read.leading',
  'read.justify',
  'read.verseNumbers',
  'read.sectionHeadings',
  'read.chapterEndFootnotes',
  'read.tapToToggleChrome',
  'read.wordsOfChrist',
  'read.copyIncludesReference',
] as const;

export type ReaderPrefs = Pick<Prefs, (typeof READER_KEYS)[number]>;

// The one table of defaults is the frame's; the reader reads its share of it.
export const READER_DEFAULTS: Readonly<ReaderPrefs> = Object.freeze(
  Object.fromEntries(READER_KEYS.map((k) => [k, DEFAULT_PREFS[k]])) as unknown as ReaderPrefs,
);

export function readerPrefs(stored: Readonly<Record<string, unknown>> | undefined): ReaderPrefs {
  const out = { ...READER_DEFAULTS } as Record<string, unknown>;
  if (stored) {
    for (const key of Object.keys(READER_DEFAULTS)) {
      const v = stored[key];
      if (typeof v === typeof (READER_DEFAULTS as Record<string, unknown>)[key]) out[key] = v;
    }
  }
  return out as unknown as ReaderPrefs;
}

/** The reader's share of the typed preferences, the scripture size as the size resolver gives it. */
export function pickReaderPrefs(prefs: Readonly<Prefs>, scriptureSize: number): ReaderPrefs {
  const out = Object.fromEntries(READER_KEYS.map((k) => [k, prefs[k]])) as unknown as ReaderPrefs;
  return { ...out, 'read.scriptureSize': scriptureSize };
}

export interface MeasureVerdict {
  band: 'wide' | 'narrow' | 'tight';
  justify: boolean;
}

/** The data attributes the surface's main element carries; the sheet decides every look from them. */
export function surfaceAttributes(prefs: ReaderPrefs, measured: MeasureVerdict, focus: boolean): Record<string, string> {
  const read = prefs['read.presentation'] === 'read';
  return {
    'data-presentation': read ? 'read' : 'study',
    'data-measure': prefs['read.measure'],
    'data-leading': prefs['read.leading'],
    'data-justify': read && prefs['read.justify'] && measured.justify ? 'on' : 'off',
    'data-numerals': read && !prefs['read.verseNumbers'] ? 'off' : 'on',
    'data-headings': prefs['read.sectionHeadings'] ? 'on' : 'off',
    'data-poet-band': measured.band,
    'data-focus': focus ? 'true' : 'false',
    'data-chapter-notes': prefs['read.chapterEndFootnotes'] ? 'on' : 'off',
  };
}
