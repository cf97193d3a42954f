import type { Span, VerseId } from '../client/records';

// Offsets count Unicode scalar values; the DOM counts UTF-16 units.

export function scalarLength(text: string): number {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) i++;
    }
    n++;
  }
  return n;
}

/** The UTF-16 index of the n-th scalar; the text's length when n is its scalar length (or more). */
export function utf16IndexOfScalar(text: string, n: number): number {
  let i = 0;
  for (let k = 0; k < n && i < text.length; k++) {
    const c = text.charCodeAt(i);
    const d = text.charCodeAt(i + 1);
    i += c >= 0xd800 && c <= 0xdbff && d >= 0xdc00 && d <= 0xdfff ? 2 : 1;
  }
  return i;
}

/** The scalar index of a UTF-16 index; an index inside a surrogate pair is refused, never moved. */
export function scalarIndexOfUtf16(text: string, index: number): number {
  if (index > 0 && index < text.length) {
    const before = text.charCodeAt(index - 1);
    const at = text.charCodeAt(index);
    if (before >= 0xd800 && before <= 0xdbff && at >= 0xdc00 && at <= 0xdfff) {
      throw new Error(`UTF-16 index ${index} is inside a surrogate pair`);
    }
  }
  return scalarLength(text.slice(0, index));
}

export interface SpanSegment {
  verseId: VerseId | null;
  text: string;
  verseOffset: number;
}

export interface SegmentSpan {
  index: number;
  span: Span;
}

/** The pieces of a verse-level span that fall on each segment, in the segment's own offsets. */
export function projectSpan(segments: readonly SpanSegment[], verseId: VerseId, span: Span): SegmentSpan[] {
  const { startOffset: a, endOffset: b } = span;
  if (!Number.isInteger(a) || !Number.isInteger(b) || a < 0 || b <= a) return [];
  const out: SegmentSpan[] = [];
  segments.forEach((s, index) => {
    if (s.verseId !== verseId) return;
    const from = s.verseOffset;
    const to = from + scalarLength(s.text);
    const lo = Math.max(a, from);
    const hi = Math.min(b, to);
    if (hi > lo) out.push({ index, span: { startOffset: lo - from, endOffset: hi - from } });
  });
  return out;
}
