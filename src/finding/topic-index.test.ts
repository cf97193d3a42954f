import { describe, expect, it } from 'vitest';
import type { TopicEntry } from '../client/records';
import { linkNames, linkSegments, rankTopicHits } from './topic-index';

const entry = (refText: string, ...labels: string[]): TopicEntry => ({ refText, targets: labels.map((label, i) => ({ label, startVerseId: i + 1, endVerseId: i + 1 })) });
const shape = (e: TopicEntry) => linkSegments(e).map((s) => (s.kind === 'link' ? `[${s.text}]` : s.text)).join('');

describe('linkSegments', () => {
  it.each<[string, TopicEntry, string]>([
    ['a verse and a bare verse', entry('Mat 5:21, 22', 'Mat 5:21', '22'), '[Mat 5:21], [22]'],
    ['a label inside an earlier label is searched after it', entry('Mat 5:22, 22', 'Mat 5:22', '22'), '[Mat 5:22], [22]'],
    ['a label missing from the text gives no link', entry('Gen 1:1; Exo 2:3', 'Gen 1:1', 'Lev 9:9', 'Exo 2:3'), '[Gen 1:1]; [Exo 2:3]'],
    ['pattern characters are plain text', entry('Psa 23.1 (a+b)*', 'Psa 23.1', '(a+b)*'), '[Psa 23.1] [(a+b)*]'],
    ['no targets', entry('see also Love'), 'see also Love'],
  ])('%s', (_, e, expected) => {
    expect(shape(e)).toBe(expected);
    expect(linkSegments(e).map((s) => s.text).join('')).toBe(e.refText);
  });
});

describe('linkNames', () => {
  it.each<[string, TopicEntry, (string | null)[]]>([
    ['a bare verse after a chapter', entry('Eph 2:8, 9', 'Eph 2:8', '9'), [null, null, 'Eph 2:9']],
    ['a bare chapter after a book', entry('Psa 23; 24', 'Psa 23', '24'), [null, null, 'Psa 24']],
    ['a bare chapter and verse moves the chapter', entry('Joh 3:16; 4:2, 5', 'Joh 3:16', '4:2', '5'), [null, null, 'Joh 4:2', null, 'Joh 4:5']],
    ['a numbered book', entry('1 Co 13:4, 7', '1 Co 13:4', '7'), [null, null, '1 Co 13:7']],
    ['before any book, no name', entry('5, 6', '5', '6'), [null, null, null]],
    ['a new book resets the chapter', entry('Gen 1:1; Psa 2', 'Gen 1:1', 'Psa 2'), [null, null, null]],
  ])('%s', (_, e, expected) => {
    expect(linkNames(linkSegments(e))).toEqual(expected);
  });
});

describe('rankTopicHits', () => {
  const hits = (...paths: string[]) => paths.map((path, topicId) => ({ topicId, path }));
  it.each<[string, string[], string, string[]]>([
    ['exact, prefix, later word, rest', ['Daylight', 'Light of the world', 'Children › Light', 'Light', 'Twilight'], 'light', ['Light', 'Light of the world', 'Children › Light', 'Daylight', 'Twilight']],
    ['only the first occurrence is looked at', ['Flight light', 'A light'], 'light', ['A light', 'Flight light']],
    ['engine order within a tier', ['B › light', 'A › light'], 'LIGHT ', ['B › light', 'A › light']],
    ['empty words keep the engine order', ['b', 'a'], ' ', ['b', 'a']],
  ])('%s', (_, paths, q, expected) => {
    expect(rankTopicHits(hits(...paths), q).map((h) => h.path)).toEqual(expected);
  });
});
