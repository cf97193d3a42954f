// A citation's links, their names, and the order of topic search hits.
import type { TopicEntry, TopicHit, TopicTarget } from '../client/records';

export type Segment = { kind: 'text'; text: string } | { kind: 'link'; text: string; target: TopicTarget };

/**
 * Splits a citation at its targets' labels, each searched from where the previous label ended
 * (so "22" is never found inside an earlier "5:22"); a label not found gives no link.
 */
export function linkSegments(entry: TopicEntry): Segment[] {
  const text = entry.refText;
  const out: Segment[] = [];
  let at = 0;
  for (const target of entry.targets) {
    if (target.label === '') continue;
    const i = text.indexOf(target.label, at);
    if (i < 0) continue;
    if (i > at) out.push({ kind: 'text', text: text.slice(at, i) });
    out.push({ kind: 'link', text: target.label, target });
    at = i + target.label.length;
  }
  if (at < text.length) out.push({ kind: 'text', text: text.slice(at) });
  return out;
}

const BOOKED = /^((?:[1-3] ?)?[A-Za-z][A-Za-z.]*)\s*(.*)$/;
const CHAPTER = /(\d+):/g;

function lastChapter(s: string): string | null {
  let last: string | null = null;
  for (const m of s.matchAll(CHAPTER)) last = m[1] ?? null;
  return last;
}

/** The accessible name of each link that does not name its own book (null where none is needed). */
export function linkNames(segments: readonly Segment[]): (string | null)[] {
  let book: string | null = null;
  let chapter: string | null = null;
  return segments.map((s) => {
    if (s.kind !== 'link') return null;
    const label = s.text.trim();
    const m = BOOKED.exec(label);
    if (m !== null && /^(?:[1-3] ?)?[A-Za-z]/.test(label)) {
      book = m[1]!;
      chapter = lastChapter(label);
      return null;
    }
    if (book === null) return null;
    const own = lastChapter(label);
    if (own !== null) {
      chapter = own;
      return `${book} ${label}`;
    }
    return chapter !== null ? `${book} ${chapter}:${label}` : `${book} ${label}`;
  });
}

const ALNUM = /[A-Za-z0-9]/;

/** Orders topic hits by how their paths meet the words; only the first occurrence is looked at. */
export function rankTopicHits<T extends TopicHit>(hits: readonly T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [...hits];
  const tier = (path: string) => {
    if (path === q) return 0;
    if (path.startsWith(q)) return 1;
    const i = path.indexOf(q);
    if (i > 0 && !ALNUM.test(path[i - 1]!)) return 2;
    return 3;
  };
  return hits
    .map((h, i) => ({ h, i, t: tier(h.path.toLowerCase()) }))
    .sort((a, b) => a.t - b.t || a.i - b.i)
    .map((x) => x.h);
}
