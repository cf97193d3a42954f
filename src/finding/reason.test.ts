import { describe, expect, it } from 'vitest';
import type { InvalidReason } from '../client/records';
import { reasonSentence } from './reason';

describe('reasonSentence', () => {
  const chapter: InvalidReason = { kind: 'noSuchChapter', value: { book: 'Genesis', chapter: 51, chapters: 50 } };
  const verse: InvalidReason = { kind: 'verseNumbersStartAtOne', value: { book: 'John', chapter: 3 } };
  const backwards: InvalidReason = { kind: 'rangeRunsBackwards', value: { book: 'Jude' } };
  it.each<[string, InvalidReason, string]>([
    ['a missing chapter', chapter, 'Genesis has 50 chapters'],
    ['verse zero', verse, 'verse numbers in John 3 start at 1'],
    ['a backwards range', backwards, 'that range in Jude runs backwards'],
    ['no candidate, nothing tried', { kind: 'noCandidateFits', value: { tried: [] } }, 'no book matched'],
    [
      'no candidate, nested tries',
      { kind: 'noCandidateFits', value: { tried: [chapter, { kind: 'noCandidateFits', value: { tried: [backwards] } }] } },
      'no book matched (Genesis has 50 chapters; no book matched (that range in Jude runs backwards))',
    ],
  ])('%s', (_, reason, sentence) => {
    expect(reasonSentence(reason)).toBe(sentence);
  });
});
