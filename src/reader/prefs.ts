// The reader's presentation preferences, read from the stored preference record with their defaults.

export interface ReaderPrefs {
  'read.presentation': 'study' | 'read';
  'read.scriptureSize': number;
  'read.measure': 'narrow' | 'book' | 'wide';
  'read.leading': 'tight' | 'book' | 'loose';
  'read.justify': boolean;
  'read.verseNumbers': boolean;
  'read.sectionHeadings': boolean;
  'read.chapterEndFootnotes': boolean;
  'read.tapToToggleChrome': boolean;
  'read.wordsOfChrist': boolean;
  'read.copyIncludesReference': boolean;
}

export const READER_DEFAULTS: Readonly<ReaderPrefs> = Object.freeze({
  'read.presentation': 'study',
  'read.scriptureSize': 18,
  'read.measure': 'book',
  'read.leading': 'book',
  'read.justify': true,
  'read.verseNumbers': true,
  'read.sectionHeadings': true,
  'read.chapterEndFootnotes': true,
  'read.tapToToggleChrome': true,
  'read.wordsOfChrist': true,
  'read.copyIncludesReference': true,
});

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
