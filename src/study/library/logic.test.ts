import { describe, expect, it } from 'vitest';
import type { Bookmark, BookmarkGroup, HighlightEntry, NoteEntry } from '../../client';
import { bookmarkSections, groupChangeSteps, groupHighlights, highlightMatches, moveArgs, noteMatches, noteSections, queryOf, refText } from './logic';

const group = (id: string, ids: string[], name = id): BookmarkGroup => ({ id, name, bookmarkIds: ids, updatedAt: 1, deleted: false });
const bm = (id: string, over: Partial<Bookmark> = {}): Bookmark => ({ id, verseId: 1, label: '', reference: `Ref ${id}`, preview: `words ${id}`, updatedAt: 1, deleted: false, ...over });

describe('moving a bookmark in its group', () => {
  const g = group('g', ['a', 'b', 'c']);
  it.each<[string, -1 | 1, string | null | undefined]>([
    ['a', -1, undefined],
    ['a', 1, 'c'],
    ['b', -1, 'a'],
    ['b', 1, null],
    ['c', -1, 'b'],
    ['c', 1, undefined],
  ])('%s %i', (id, dir, before) => {
    const args = moveArgs(g, id, dir);
    if (before === undefined) expect(args).toBeNull();
    else expect(args).toEqual({ groupId: 'g', bookmarkId: id, beforeBookmarkId: before });
  });

  it('counts positions in the whole group, not the rows a filter left', () => {
    expect(moveArgs(group('g', ['a', 'x', 'b']), 'b', -1)?.beforeBookmarkId).toBe('x');
  });
});

describe('changing a bookmark group', () => {
  it.each<[string | null, string | null, unknown[]]>([
    ['g1', 'g2', [[{ groupId: 'g1', bookmarkId: 'b', on: false }, 'The group could not be changed'], [{ groupId: 'g2', bookmarkId: 'b', on: true }, 'The group could not be changed']]],
    ['g1', null, [[{ groupId: 'g1', bookmarkId: 'b', on: false }, 'The group could not be changed']]],
    [null, 'g2', [[{ groupId: 'g2', bookmarkId: 'b', on: true }, 'It could not be put in the group']]],
    ['g1', 'g1', []],
    [null, null, []],
  ])('from %s to %s', (from, to, steps) => {
    expect(groupChangeSteps(from, to, 'b').map((s) => [s.args, s.refusal])).toEqual(steps);
  });
});

describe('bookmark sections', () => {
  const list = [bm('a', { updatedAt: 5, label: 'Sermon' }), bm('b', { updatedAt: 9 }), bm('c', { updatedAt: 7 }), bm('d', { updatedAt: 1 })];
  const groups = [group('g', ['c', 'zz', 'a'], 'Lent')];
  it('lists members in the group order, skipping unknown ids, and the rest under Ungrouped', () => {
    expect(bookmarkSections(list, groups, '', 'reference').map((s) => [s.group?.id ?? null, s.rows.map((b) => b.id)])).toEqual([
      ['g', ['c', 'a']],
      [null, ['b', 'd']],
    ]);
  });
  it('sorts only Ungrouped by Recent, and filters by label, reference and preview', () => {
    expect(bookmarkSections(list, groups, '', 'recent').map((s) => s.rows.map((b) => b.id))).toEqual([['c', 'a'], ['b', 'd']]);
    expect(bookmarkSections(list, groups, queryOf('  SERMON '), 'reference').map((s) => s.rows.map((b) => b.id))).toEqual([['a'], []]);
    expect(bookmarkSections(list, groups, 'words d', 'reference').map((s) => s.rows.map((b) => b.id))).toEqual([[], ['d']]);
    expect(bookmarkSections(list, groups, 'ref b', 'reference').map((s) => s.rows.map((b) => b.id))).toEqual([[], ['b']]);
  });
});

const hl = (id: string, color: string, book: string, quote = 'word'): HighlightEntry => ({
  highlight: { id, anchor: { verseId: 1, quote, contentSha256: '', span: null }, color, updatedAt: 1, deleted: false, stale: false },
  reference: `${book} 1:1`,
  book,
});

describe('highlight groups', () => {
  const entries = [hl('1', 'sky', 'Genesis'), hl('2', 'plum', 'Genesis'), hl('3', 'amber', 'Exodus'), hl('4', 'teal', 'Ruth'), hl('5', 'sky', 'Exodus'), hl('6', 'plum', 'Ruth')];
  it('by colour: the palette order, unknown keys after in first appearance, titled by the theme name', () => {
    expect(groupHighlights(entries, 'color').map((g) => [g.title, g.rows.map((e) => e.highlight.id)])).toEqual([
      ['Amber', ['3']],
      ['Sky', ['1', '5']],
      ['plum', ['2', '6']],
      ['teal', ['4']],
    ]);
  });
  it('by book in first appearance', () => {
    expect(groupHighlights(entries, 'book').map((g) => [g.title, g.rows.length])).toEqual([
      ['Genesis', 2],
      ['Exodus', 2],
      ['Ruth', 2],
    ]);
  });
  it('keeps a recoloured row in the group it was drawn in', () => {
    const recoloured = entries.map((e) => (e.highlight.id === '1' ? hl('1', 'rose', 'Genesis') : e));
    const placed = groupHighlights(recoloured, 'color', new Map([['1', 'sky']]));
    expect(placed.find((g) => g.key === 'sky')?.rows.map((e) => [e.highlight.id, e.highlight.color])).toEqual([
      ['1', 'rose'],
      ['5', 'sky'],
    ]);
    expect(groupHighlights(recoloured, 'color').find((g) => g.key === 'rose')?.rows.map((e) => e.highlight.id)).toEqual(['1']);
  });
  it.each([
    ['sage', false],
    ['amber', true],
    ['exodus', true],
    ['grace', true],
    ['plum', false],
  ])('filter %s', (q, hit) => {
    expect(highlightMatches(hl('3', 'amber', 'Exodus', 'Grace and peace'), q)).toBe(hit);
  });
});

const ne = (id: string, heading: string, reference: string, text: string | null, updatedAt = 1): NoteEntry => ({
  note: {
    id,
    anchor: { scope: 'chapter', book: 43, chapter: 3 },
    body: text === null ? { kind: 'ink', data: [], mime: 'image/png' } : { kind: 'text', text },
    updatedAt,
    deleted: false,
    stale: false,
  },
  reference,
  heading,
});

describe('notes in the Library', () => {
  const list = [ne('1', 'John 3', 'John 3', 'born again', 3), ne('2', 'John 3', 'John 3:16', 'loved', 9), ne('3', 'John 4', 'John 4:1', null, 5), ne('4', 'John 3', 'John 3:18', 'again', 1)];
  it('groups consecutive notes sharing a heading; Recent is one flat list, newest first', () => {
    expect(noteSections(list, 'reference').map((s) => [s.heading, s.rows.map((e) => e.note.id)])).toEqual([
      ['John 3', ['1', '2']],
      ['John 4', ['3']],
      ['John 3', ['4']],
    ]);
    expect(noteSections(list, 'recent').map((s) => [s.heading, s.rows.map((e) => e.note.id)])).toEqual([[null, ['2', '3', '1', '4']]]);
  });
  it.each([
    ['john 3', ['1', '2', '4']],
    ['again', ['1', '4']],
    ['png', []],
    ['john 4', ['3']],
    ['', ['1', '2', '3', '4']],
  ])('filter %s', (q, ids) => {
    expect(list.filter((e) => noteMatches(e, queryOf(q))).map((e) => e.note.id)).toEqual(ids);
  });
  it('an empty reference reads as unavailable', () => {
    expect([refText(''), refText('  '), refText('Ruth 1:1')]).toEqual(['reference unavailable', 'reference unavailable', 'Ruth 1:1']);
  });
});

import { liveMembers } from './BookmarksScreen';

describe('group members', () => {
  it('keeps only ids the bookmark list holds, so counts and moves see the reader order', () => {
    const live = [bm('a'), bm('c')];
    const [g] = liveMembers([group('g', ['dead', 'a', 'c'])], live);
    expect(g!.bookmarkIds).toEqual(['a', 'c']);
    expect(moveArgs(g!, 'a', -1)).toBeNull();
    expect(liveMembers([{ ...group('x', []), deleted: true }], live)).toEqual([]);
  });
});
