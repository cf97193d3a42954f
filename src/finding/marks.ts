// Marking matched words in hit texts and topic paths, and ranking topics against typed words.
// Every piece is plain text; the caller renders the pieces, never markup.
import type { Span } from '../client/records';

export interface Piece {
  text: string;
  mark: boolean;
}

/**
 * Splits a hit's text at its spans, counted in Unicode scalar values as the engine counts them.
 * Spans that overlap, are empty or backwards, or run past the end leave the whole text unmarked.
 */
export function rangePieces(text: string, spans: readonly Span[]): Piece[] {
  const plain: Piece[] = text === '' ? [] : [{ text, mark: false }];
  if (spans.length === 0) return plain;
  const chars = Array.from(text);
  const sorted = [...spans].sort((a, b) => a.startOffset - b.startOffset);
  const out: Piece[] = [];
  let at = 0;
  for (const s of sorted) {
    const { startOffset: start, endOffset: end } = s;
    if (!Number.isInteger(start) || !Number.isInteger(end) || start < at || end <= start || end > chars.length) return plain;
    if (start > at) out.push({ text: chars.slice(at, start).join(''), mark: false });
    out.push({ text: chars.slice(start, end).join(''), mark: true });
    at = end;
  }
  if (at < chars.length) out.push({ text: chars.slice(at).join(''), mark: false });
  return out;
}

/** The query's words: its lower-cased runs of letters and digits. */
export function queryWords(query: string): string[] {
  return query.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? [];
}

/**
 * Marks the query's words in a text that carries no spans: from the left, the earliest place any
 * word occurs, the longer word winning at one place, never overlapping.
 */
export function wordPieces(text: string, query: string): Piece[] {
  const plain: Piece[] = text === '' ? [] : [{ text, mark: false }];
  const words = [...new Set(queryWords(query))].sort((a, b) => b.length - a.length);
  if (words.length === 0) return plain;
  const lower = text.toLowerCase();
  // Offsets into the lower-cased text would not fit the original.
  if (lower.length !== text.length) return plain;
  const out: Piece[] = [];
  let at = 0;
  while (at < text.length) {
    let best = -1;
    let bestLen = 0;
    for (const w of words) {
      const i = lower.indexOf(w, at);
      if (i < 0) continue;
      if (best < 0 || i < best || (i === best && w.length > bestLen)) {
        best = i;
        bestLen = w.length;
      }
    }
    if (best < 0) break;
    if (best > at) out.push({ text: text.slice(at, best), mark: false });
    out.push({ text: text.slice(best, best + bestLen), mark: true });
    at = best + bestLen;
  }
  if (at < text.length) out.push({ text: text.slice(at), mark: false });
  return out;
}

const RUN = /[\p{L}\p{N}]+/gu;

function topicTier(path: string, q: string): number {
  if (path === q) return 0;
  if (path.startsWith(q)) return 1;
  for (const m of path.matchAll(RUN)) if (m[0].startsWith(q)) return 2;
  return 3;
}

/** Orders topics by how well their paths fit the words, keeping the engine's order within a tier. */
export function rankTopics<T extends { path: string }>(topics: readonly T[], query: string): T[] {
  const q = query.trim().toLowerCase();
  if (q === '') return [...topics];
  return topics
    .map((t, i) => ({ t, i, tier: topicTier(t.path.toLowerCase(), q) }))
    .sort((a, b) => a.tier - b.tier || a.i - b.i)
    .map((x) => x.t);
}
