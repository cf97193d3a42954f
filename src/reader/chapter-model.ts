import type { Block, Chapter, Footnote, FootnoteRun, VerseId } from '../client/records';

// Derived facts of one chapter record, computed once per record.
function onRecord<T>(fn: (c: Chapter) => T): (c: Chapter) => T {
  const memo = new WeakMap<Chapter, T>();
  return (c) => {
    let v = memo.get(c);
    if (v === undefined) {
      v = fn(c);
      memo.set(c, v);
    }
    return v;
  };
}

type Register = 'prose' | 'poetry' | null;

/** The class list of every block, decided from the sequence so the sheet needs no sibling combinators. */
export function blockClasses(blocks: readonly Block[]): string[] {
  let previous: Register = null;
  let opening = true;
  return blocks.map((b) => {
    if (b.kind === 'hdg' || b.kind === 'label') {
      previous = null;
      opening = true;
      return b.kind === 'hdg' ? 'qw-hdg' : 'qw-label';
    }
    if (b.refrain) return 'qw-p qw-refrain';
    const register: Register = b.poetryLevel === null ? 'prose' : 'poetry';
    const cls = ['qw-p'];
    if (b.poetryLevel === null) cls.push('qw-prose');
    else cls.push(b.poetryLevel === 2 ? 'qw-poet-2' : 'qw-poet-1');
    if (b.declarative) cls.push('qw-decl');
    if (b.superscription) cls.push('qw-super');
    if (previous !== null && previous !== register) cls.push('qw-air');
    if (register === 'prose' && opening) cls.push('qw-open');
    previous = register;
    opening = false;
    return cls.join(' ');
  });
}

/** Footnotes sited per segment, keyed "blockIndex:segmentIndex", each list in letter order. */
export function footnoteMarkerSites(chapter: Chapter): Map<string, Footnote[]> {
  const lastNonEmpty = new Map<VerseId, string>();
  const lastAny = new Map<VerseId, string>();
  chapter.blocks.forEach((b, bi) =>
    b.segments.forEach((s, si) => {
      if (s.verseId === null) return;
      const key = `${bi}:${si}`;
      lastAny.set(s.verseId, key);
      if (s.text.length > 0) lastNonEmpty.set(s.verseId, key);
    }),
  );
  const sites = new Map<string, Footnote[]>();
  for (const f of chapter.footnotes) {
    const key = lastNonEmpty.get(f.verseId) ?? lastAny.get(f.verseId);
    if (key === undefined) continue;
    const list = sites.get(key) ?? [];
    list.push(f);
    sites.set(key, list);
  }
  for (const list of sites.values()) list.sort((a, b) => (a.letter < b.letter ? -1 : a.letter > b.letter ? 1 : 0));
  return sites;
}

/** Omitted verse numbers placed after a block index; -1 holds those with no place among the blocks. */
export function omittedSlots(chapter: Chapter): Map<number, number[]> {
  const out = new Map<number, number[]>();
  const omitted = [...(chapter.omitted ?? [])].sort((a, b) => a - b);
  const base = chapter.book * 1_000_000 + chapter.number * 1_000;
  for (const v of omitted) {
    const preceding = base + (v - 1);
    let at = -1;
    chapter.blocks.forEach((b, i) => {
      if (b.segments.some((s) => s.verseId === preceding)) at = i;
    });
    if (at < 0) at = chapter.blocks.length - 1;
    const list = out.get(at) ?? [];
    list.push(v);
    out.set(at, list);
  }
  return out;
}

/** The first and last segment of each verse over the whole chapter, for the selection handles. */
export function verseEdges(chapter: Chapter): Map<VerseId, { first: string; last: string }> {
  const edges = new Map<VerseId, { first: string; last: string }>();
  chapter.blocks.forEach((b, bi) =>
    b.segments.forEach((s, si) => {
      if (s.verseId === null) return;
      const key = `${bi}:${si}`;
      const e = edges.get(s.verseId);
      if (e === undefined) edges.set(s.verseId, { first: key, last: key });
      else e.last = key;
    }),
  );
  return edges;
}

/** The distinct verse ids of a chapter in order. */
export function chapterVerseIds(chapter: Chapter): VerseId[] {
  const seen = new Set<VerseId>();
  for (const b of chapter.blocks) for (const s of b.segments) if (s.verseId !== null) seen.add(s.verseId);
  return [...seen];
}

/** Blocks a long chapter shows in its first frame past the one it is opened at: more than a screen of lines. */
export const FIRST_PART_BLOCKS = 60;
/** Blocks a long chapter adds in each frame after its first part. */
export const LATER_PART_BLOCKS = 80;

/**
 * How many of a chapter's blocks go into its first frame when it is opened at `at` (a verse, or
 * null for its start): all of a chapter of ordinary length; of a long one, the blocks through the
 * one holding `at` and a screen and more after it, so what the landing shows is all there and the
 * rest can follow below it.
 */
export function firstPartOf(chapter: Chapter, at: VerseId | null): number {
  const total = chapter.blocks.length;
  let from = 0;
  if (at !== null) {
    const i = chapter.blocks.findIndex((b) => b.segments.some((s) => s.verseId !== null && s.verseId >= at));
    from = i < 0 ? total : i;
  }
  const part = from + FIRST_PART_BLOCKS;
  return total - part < LATER_PART_BLOCKS ? total : part;
}

export const classesOf = onRecord((c) => blockClasses(c.blocks));
export const markerSitesOf = onRecord(footnoteMarkerSites);
export const omittedOf = onRecord(omittedSlots);
export const edgesOf = onRecord(verseEdges);
export const verseIdsOf = onRecord(chapterVerseIds);

// Characters the sheet's normal white-space handling would not show as themselves.
const NOT_ITSELF = /[\u0009\u000A\u000B\u000C\u000D\u0085\u2028\u2029]/;

/** Refuses verse text that is not plain, renderable text; the run model holds text only. */
export function assertVerseText(verseId: VerseId | null, text: unknown): asserts text is string {
  if (typeof text !== 'string') {
    throw new Error(`verse ${verseId}: verse text must be a string, got ${text === null ? 'null' : typeof text}`);
  }
  if (text.includes('<') || text.includes('>')) {
    throw new Error(`verse ${verseId}: verse text carries markup, which the run model refuses: ${JSON.stringify(text)}`);
  }
  const bad = NOT_ITSELF.exec(text);
  if (bad !== null) {
    const code = bad[0].codePointAt(0)!.toString(16).toUpperCase().padStart(4, '0');
    throw new Error(
      `verse ${verseId}: verse text carries U+${code}, which does not render as itself. The content must be rebuilt without it.`,
    );
  }
}

/** Refuses footnote runs outside the text | italic | ref model. */
export function assertApparatusRuns(runs: unknown, where = 'footnote'): asserts runs is FootnoteRun[] {
  if (!Array.isArray(runs)) throw new Error(`${where}: runs must be an array`);
  for (const run of runs as unknown[]) {
    const kind = run !== null && typeof run === 'object' ? (run as { kind?: unknown }).kind : undefined;
    if (kind !== 'text' && kind !== 'italic' && kind !== 'ref') {
      throw new Error(`${where}: unknown run kind ${JSON.stringify(run)} — the model is text | italic | ref`);
    }
    const raw = (run as { value?: unknown }).value;
    const value = kind === 'ref' ? (raw !== null && typeof raw === 'object' ? (raw as { label?: unknown }).label : undefined) : raw;
    if (typeof value !== 'string' || value.includes('<') || value.includes('>')) {
      throw new Error(`${where}: a run value must be plain text: ${JSON.stringify(value)}`);
    }
  }
}
