import { describe, expect, it } from 'vitest';
import { rangePieces, rankTopics, wordPieces, type Piece } from './marks';

const show = (pieces: Piece[]) => pieces.map((p) => (p.mark ? `[${p.text}]` : p.text)).join('');

describe('rangePieces', () => {
  const text = 'For God so loved the world';
  it.each<[string, string, [number, number][], string]>([
    ['one span', text, [[11, 16]], 'For God so [loved] the world'],
    ['spans out of order are taken by start', text, [[21, 26], [4, 7]], 'For [God] so loved the [world]'],
    ['touching spans', text, [[0, 3], [3, 4]], '[For][ ]God so loved the world'],
    ['overlapping spans mark nothing', text, [[4, 10], [8, 12]], text],
    ['an empty span marks nothing', text, [[4, 4]], text],
    ['a backwards span marks nothing', text, [[7, 4]], text],
    ['a span past the end marks nothing', text, [[21, 27]], text],
    ['a span to the very end', text, [[21, 26]], 'For God so loved the [world]'],
    ['characters outside the BMP count once', '𝔄𝔅 love 😀 joy', [[3, 7], [10, 13]], '𝔄𝔅 [love] 😀 [joy]'],
    ['a span over an astral character', 'a😀b', [[1, 2]], 'a[😀]b'],
    ['no spans', text, [], text],
  ])('%s', (_, t, spans, expected) => {
    expect(show(rangePieces(t, spans.map(([startOffset, endOffset]) => ({ startOffset, endOffset }))))).toBe(expected);
  });
  it('keeps markup characters as they came', () => {
    expect(rangePieces('<b>x</b>', [{ startOffset: 3, endOffset: 4 }])).toEqual([
      { text: '<b>', mark: false },
      { text: 'x', mark: true },
      { text: '</b>', mark: false },
    ]);
  });
});

describe('wordPieces', () => {
  it.each<[string, string, string, string]>([
    ['case-insensitive, every occurrence', 'Love › Beloved, love of', 'love', '[Love] › Be[love]d, [love] of'],
    ['the longer word wins at one place', 'Faithfulness of God', 'faith faithful', '[Faithful]ness of God'],
    ['marks never overlap', 'aaaa', 'aa', '[aa][aa]'],
    ['several words, earliest first', 'Son of God › Deity', 'god son', '[Son] of [God] › Deity'],
    ['punctuation in the query is not a word', 'Grace', '"', 'Grace'],
    ['no match', 'Grace', 'mercy', 'Grace'],
    ['a text whose lower case grows is left unmarked', 'İsrael › love', 'love', 'İsrael › love'],
    ['digits are words', 'Psalm 23', '23', 'Psalm [23]'],
  ])('%s', (_, text, query, expected) => {
    expect(show(wordPieces(text, query))).toBe(expected);
  });
});

describe('rankTopics', () => {
  const t = (...paths: string[]) => paths.map((path, topicId) => ({ topicId, path }));
  it.each<[string, string[], string, string[]]>([
    ['exact, then prefix, then a word, then the rest', ['Unbelief', 'Love of God', 'God › Love', 'Faith', 'Love'], 'Love', ['Love', 'Love of God', 'God › Love', 'Unbelief', 'Faith']],
    ['the engine order holds within a tier', ['B love', 'A love', 'Love b', 'Love a'], 'love', ['Love b', 'Love a', 'B love', 'A love']],
    ['empty words keep the engine order', ['b', 'a'], '  ', ['b', 'a']],
    ['trimmed and lower-cased', ['Faithful', 'Faith'], '  FAITH ', ['Faith', 'Faithful']],
  ])('%s', (_, paths, q, expected) => {
    expect(rankTopics(t(...paths), q).map((x) => x.path)).toEqual(expected);
  });
});
