import type { Chapter, Note, NoteAnchor, Span, VerseId } from '../client/records';
import { projectSpan, scalarIndexOfUtf16, scalarLength, utf16IndexOfScalar, type SpanSegment } from './offsets';

// Every paint is a full pass over the runs in the column: idempotent, remembering nothing.

export const LANDING_WASH_MS = 2000;
export const HIT_NAME = 'qw-hit';
export const WJ_NAME = 'qw-wj';
export const MARK_PREFIX = 'qw-mark-';

export type MarginKind = 'note' | 'bookmark' | 'both';
export const MARGIN_SENTENCES: Record<MarginKind, string> = {
  note: 'Has a note',
  bookmark: 'Bookmarked',
  both: 'Bookmarked, has a note',
};

export interface VerseMark {
  color: string;
  span: Span | null;
  stale: boolean;
}

export interface SpanPaint {
  verseId: VerseId;
  span: Span;
}

interface Registry {
  set(name: string, h: unknown): void;
  delete(name: string): boolean;
  keys(): IterableIterator<string>;
}

/** The page's custom-highlight registry, or null where the platform has none. */
export function highlightRegistry(): { registry: Registry; make: (ranges: Range[], priority: number) => unknown } | null {
  const css = (globalThis as { CSS?: { highlights?: Registry } }).CSS;
  const Ctor = (globalThis as { Highlight?: new (...r: Range[]) => { priority: number } }).Highlight;
  if (!css || !css.highlights || typeof Ctor !== 'function') return null;
  return {
    registry: css.highlights,
    make: (ranges, priority) => {
      const h = new Ctor(...ranges);
      h.priority = priority;
      return h;
    },
  };
}

const EXCLUDED = '.qw-vn, .qw-fnref, .qw-note-popover';

function runsOf(column: ParentNode, verseId?: VerseId): HTMLElement[] {
  const sel = verseId === undefined ? '.qw-v' : `.qw-v[data-v="${verseId}"]`;
  return Array.from(column.querySelectorAll<HTMLElement>(sel));
}

function verseOf(run: Element): number {
  return Number(run.getAttribute('data-v'));
}

interface Counted {
  node: Text;
  start: number;
}

/** The verse's counted text nodes with their scalar starts; nodes in numbers, markers and popovers count nothing. */
export function analyse(column: ParentNode, verseId: VerseId): { counted: Counted[]; excluded: Set<Node> } {
  const counted: Counted[] = [];
  const excluded = new Set<Node>();
  let count = 0;
  for (const seg of Array.from(column.querySelectorAll('.qw-seg'))) {
    const run = seg.querySelector('.qw-v');
    if (run === null || verseOf(run) !== verseId) continue;
    const base = Number(run.getAttribute('data-o'));
    if (Number.isFinite(base) && run.getAttribute('data-o') !== null) count = base;
    const walker = (seg.ownerDocument ?? document).createTreeWalker(seg, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n !== null; n = walker.nextNode()) {
      const t = n as Text;
      if (t.parentElement?.closest(EXCLUDED)) {
        excluded.add(t);
        continue;
      }
      counted.push({ node: t, start: count });
      count += scalarLength(t.data);
    }
  }
  return { counted, excluded };
}

/** The verse of a DOM point: none inside an open popover; else its segment's run, else the nearest run. */
export function nearestVerse(node: Node): VerseId | null {
  const el = node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement;
  if (el === null || el.closest('.qw-note-popover')) return null;
  const seg = el.closest('.qw-seg');
  const run = seg?.querySelector('.qw-v') ?? el.closest('.qw-v');
  if (!run) return null;
  const v = verseOf(run);
  return Number.isFinite(v) ? v : null;
}

function toTextPoint(node: Node, offset: number): { node: Text; index: number } | null {
  if (node.nodeType === Node.TEXT_NODE) return { node: node as Text, index: offset };
  const kids = node.childNodes;
  if (offset < kids.length) {
    const doc = node.ownerDocument ?? document;
    const w = doc.createTreeWalker(kids[offset]!, NodeFilter.SHOW_TEXT);
    const first = kids[offset]!.nodeType === Node.TEXT_NODE ? kids[offset]! : w.nextNode();
    return first ? { node: first as Text, index: 0 } : null;
  }
  let last: Node | null = node.lastChild;
  while (last !== null && last.nodeType !== Node.TEXT_NODE) last = last.lastChild;
  return last ? { node: last as Text, index: (last as Text).data.length } : null;
}

/** The scalar offset of a point within a verse; null when the point is not among the verse's text. */
function offsetIn(column: ParentNode, verseId: VerseId, node: Node, offset: number): number | null {
  const p = toTextPoint(node, offset);
  if (p === null) return null;
  const { counted, excluded } = analyse(column, verseId);
  if (excluded.has(p.node)) {
    // In a number or a marker: clamp to that element's start.
    const host = p.node.parentElement!.closest(EXCLUDED)!;
    const next = counted.find((c) => host.compareDocumentPosition(c.node) & Node.DOCUMENT_POSITION_FOLLOWING);
    if (next !== undefined) return next.start;
    const prev = [...counted].reverse().find((c) => host.compareDocumentPosition(c.node) & Node.DOCUMENT_POSITION_PRECEDING);
    return prev ? prev.start + scalarLength(prev.node.data) : null;
  }
  const c = counted.find((x) => x.node === p.node);
  if (c === undefined) return null;
  return c.start + scalarIndexOfUtf16(p.node.data, p.index);
}

export interface SelectionArgs {
  startVerseId: VerseId;
  endVerseId: VerseId;
  startOffset: number | null;
  endOffset: number | null;
}

/** A native selection as the arguments of a highlight write, or null. Throws nothing. */
export function selectionArgsOf(range: Range, column: Element): SelectionArgs | null {
  try {
    if (range.collapsed) return null;
    let startV = nearestVerse(range.startContainer);
    let endV = nearestVerse(range.endContainer);
    const startIn = startV !== null;
    const endIn = endV !== null;
    if (!startIn || !endIn) {
      const hit = runsOf(column).filter((r) => range.intersectsNode(r) && (r.textContent ?? '').length > 0);
      if (!startIn) startV = hit.length > 0 ? verseOf(hit[0]!) : null;
      if (!endIn) endV = hit.length > 0 ? verseOf(hit[hit.length - 1]!) : null;
    }
    if (startV === null || endV === null || !Number.isFinite(startV) || !Number.isFinite(endV)) return null;
    const startOffset = startIn ? offsetIn(column, startV, range.startContainer, range.startOffset) : null;
    const endOffset = endIn ? offsetIn(column, endV, range.endContainer, range.endOffset) : null;
    return { startVerseId: startV, endVerseId: endV, startOffset, endOffset };
  } catch {
    // An endpoint inside a surrogate pair names no offset; the watch reports none.
    return null;
  }
}

/** Every run of the column by its verse, in document order: one query for a pass over many verses. */
export function runsByVerse(column: ParentNode, runs: readonly HTMLElement[] = runsOf(column)): Map<VerseId, HTMLElement[]> {
  const out = new Map<VerseId, HTMLElement[]>();
  for (const run of runs) {
    const v = verseOf(run);
    const list = out.get(v);
    if (list) list.push(run);
    else out.set(v, [run]);
  }
  return out;
}

/** The verse's painted segments: its non-empty runs, refusing runs that break the run model. */
export function domSegments(column: ParentNode, verseId: VerseId, all?: ReadonlyMap<VerseId, HTMLElement[]>): { runs: HTMLElement[]; segments: SpanSegment[] } {
  const runs = (all ? (all.get(verseId) ?? []) : runsOf(column, verseId)).filter((r) => (r.textContent ?? '').length > 0);
  const segments = runs.map((r) => {
    for (const c of Array.from(r.childNodes)) {
      if (c.nodeType !== Node.TEXT_NODE) {
        throw new Error(`spanPaint: run ${verseId} contains <${(c as Element).localName ?? c.nodeName}>. A verse run holds text only.`);
      }
    }
    const raw = r.getAttribute('data-o');
    const o = raw === null ? Number.NaN : Number(raw);
    if (!Number.isInteger(o)) {
      throw new Error(`spanPaint: run ${verseId} has data-o=${JSON.stringify(raw)}; without it no piece can be placed.`);
    }
    return { verseId, text: r.textContent ?? '', verseOffset: o };
  });
  return { runs, segments };
}

/** A range over scalar offsets of one run, or null. */
export function rangeIn(run: HTMLElement, span: Span): Range | null {
  const text = run.textContent ?? '';
  const a = utf16IndexOfScalar(text, span.startOffset);
  const b = utf16IndexOfScalar(text, span.endOffset);
  if (span.endOffset > scalarLength(text) || a > b) return null;
  const range = (run.ownerDocument ?? document).createRange();
  let pos = 0;
  let startSet = false;
  let endSet = false;
  for (const c of Array.from(run.childNodes)) {
    const len = (c as Text).data.length;
    if (!startSet && a <= pos + len) {
      range.setStart(c, a - pos);
      startSet = true;
    }
    if (startSet && !endSet && b <= pos + len) {
      range.setEnd(c, b - pos);
      endSet = true;
      break;
    }
    pos += len;
  }
  return startSet && endSet ? range : null;
}

function piecesOf(column: ParentNode, verseId: VerseId, span: Span, all?: ReadonlyMap<VerseId, HTMLElement[]>): Range[] {
  const { runs, segments } = domSegments(column, verseId, all);
  const out: Range[] = [];
  for (const p of projectSpan(segments, verseId, span)) {
    const r = rangeIn(runs[p.index]!, p.span);
    if (r !== null) out.push(r);
  }
  return out;
}

/** Highlights: spans as named ranges where the registry exists, else (and for whole verses) an attribute. */
export function paintHighlights(column: ParentNode, marks: ReadonlyMap<VerseId, VerseMark>): void {
  const reg = highlightRegistry();
  if (reg !== null) for (const name of Array.from(reg.registry.keys())) if (name.startsWith(MARK_PREFIX)) reg.registry.delete(name);
  const byColor = new Map<string, Range[]>();
  const ranged = new Map<VerseId, boolean>();
  let all: Map<VerseId, HTMLElement[]> | undefined;
  const runs = runsOf(column);
  for (const run of runs) {
    const v = verseOf(run);
    const mark = marks.get(v);
    if (mark === undefined) {
      run.removeAttribute('data-highlight');
      run.removeAttribute('data-highlight-stale');
      continue;
    }
    if (mark.span !== null && reg !== null) {
      let made = ranged.get(v);
      if (made === undefined) {
        all ??= runsByVerse(column, runs);
        const pieces = piecesOf(column, v, mark.span, all);
        made = pieces.length > 0;
        ranged.set(v, made);
        if (made) byColor.set(mark.color, [...(byColor.get(mark.color) ?? []), ...pieces]);
      }
      if (made) {
        run.removeAttribute('data-highlight');
        if (mark.stale) run.setAttribute('data-highlight-stale', 'true');
        else run.removeAttribute('data-highlight-stale');
        continue;
      }
    }
    run.setAttribute('data-highlight', mark.color);
    if (mark.stale) run.setAttribute('data-highlight-stale', 'true');
    else run.removeAttribute('data-highlight-stale');
  }
  if (reg !== null) for (const [color, ranges] of byColor) reg.registry.set(MARK_PREFIX + color, reg.make(ranges, -1));
}

export function notedVerses(notes: readonly Note[]): Set<VerseId> {
  const out = new Set<VerseId>();
  for (const n of notes) if (!n.deleted && n.anchor.scope === 'verse') out.add(n.anchor.anchor.verseId);
  return out;
}

export function notePackedId(a: NoteAnchor): number {
  if (a.scope === 'verse') return a.anchor.verseId;
  if (a.scope === 'chapter') return a.book * 1_000_000 + a.chapter * 1_000;
  return a.book * 1_000_000;
}

export function noteVerseId(a: NoteAnchor): VerseId | null {
  return a.scope === 'verse' ? a.anchor.verseId : null;
}

/** Note and bookmark glyphs: one per verse, on its first run; the paragraph hosts it. */
export function paintNotes(column: ParentNode, noted: ReadonlySet<VerseId>, bookmarked: ReadonlySet<VerseId>): void {
  for (const p of Array.from(column.querySelectorAll('[data-margin-host]'))) p.removeAttribute('data-margin-host');
  const seen = new Set<VerseId>();
  for (const run of runsOf(column)) {
    const v = verseOf(run);
    if (noted.has(v)) run.setAttribute('data-note', 'true');
    else run.removeAttribute('data-note');
    const kind: MarginKind | null = noted.has(v) ? (bookmarked.has(v) ? 'both' : 'note') : bookmarked.has(v) ? 'bookmark' : null;
    if (kind !== null && !seen.has(v)) {
      seen.add(v);
      run.setAttribute('data-margin-mark', kind);
      run.setAttribute('aria-description', MARGIN_SENTENCES[kind]);
      run.closest('p')?.setAttribute('data-margin-host', 'true');
    } else if (run.hasAttribute('data-margin-mark')) {
      run.removeAttribute('data-margin-mark');
      run.removeAttribute('aria-description');
    }
  }
}

/** The glyph a press lands on, in Study only. */
export function marginMarkAt(column: Element, x: number, y: number, touch: boolean): { verseId: VerseId; kind: MarginKind } | null {
  const surface = column.closest('[data-presentation]');
  if (surface?.getAttribute('data-presentation') !== 'study') return null;
  let best: { verseId: VerseId; kind: MarginKind; d: number } | null = null;
  for (const run of Array.from(column.querySelectorAll<HTMLElement>('.qw-v[data-margin-mark]'))) {
    const p = run.closest('p');
    const line = run.getClientRects()[0];
    if (!p || !line) continue;
    const edge = p.getBoundingClientRect().left;
    if (!(x >= edge - 32 && x < edge + (touch ? 6 : 0))) continue;
    const lh = Number.parseFloat(getComputedStyle(p).lineHeight);
    const reach = Math.max(48, Number.isFinite(lh) ? lh : 0) / 2;
    const d = Math.abs(y - (line.top + line.height / 2));
    if (d > reach) continue;
    if (best === null || d < best.d) best = { verseId: verseOf(run), kind: run.getAttribute('data-margin-mark') as MarginKind, d };
  }
  return best && { verseId: best.verseId, kind: best.kind };
}

export function clearWordsOfChrist(): void {
  highlightRegistry()?.registry.delete(WJ_NAME);
}

/** The words of Christ as one named range set; without a registry they show in ordinary ink. */
export function paintWordsOfChrist(column: ParentNode, chapters: readonly Chapter[]): void {
  const reg = highlightRegistry();
  if (reg === null) return;
  reg.registry.delete(WJ_NAME);
  const ranges: Range[] = [];
  const lookups = new Map<VerseId, ReturnType<typeof domSegments>>();
  const all = runsByVerse(column);
  for (const c of chapters) {
    for (const b of c.blocks) {
      for (const s of b.segments) {
        if (s.verseId === null || s.wj.length === 0) continue;
        let found = lookups.get(s.verseId);
        if (found === undefined) {
          found = domSegments(column, s.verseId, all);
          lookups.set(s.verseId, found);
        }
        const at = found.segments.findIndex((d) => d.verseOffset === s.verseOffset);
        if (at < 0) continue;
        for (const span of s.wj) {
          const r = rangeIn(found.runs[at]!, span);
          if (r !== null) ranges.push(r);
        }
      }
    }
  }
  reg.registry.set(WJ_NAME, reg.make(ranges, 0));
}

/** Search hits: named ranges, or a whole-verse wash without the registry. An unplaceable span paints nothing. */
export function paintSpans(column: ParentNode, spans: readonly SpanPaint[]): void {
  const reg = highlightRegistry();
  reg?.registry.delete(HIT_NAME);
  for (const el of Array.from(column.querySelectorAll('[data-wash]'))) el.removeAttribute('data-wash');
  const ranges: Range[] = [];
  for (const hit of spans) {
    const { runs, segments } = domSegments(column, hit.verseId);
    for (const p of projectSpan(segments, hit.verseId, hit.span)) {
      const run = runs[p.index]!;
      if (reg === null) run.setAttribute('data-wash', 'hit');
      else {
        const r = rangeIn(run, p.span);
        if (r !== null) ranges.push(r);
      }
    }
  }
  if (reg !== null) reg.registry.set(HIT_NAME, reg.make(ranges, 0));
}

/** Flashes a landed verse for two seconds; the cancel restores at once. A hit wash survives it. */
/** Washes a verse, or every verse of a range through `last`; answers the way to end it early. */
export function washVerse(column: ParentNode, verseId: VerseId, last: VerseId = verseId, ms = LANDING_WASH_MS): () => void {
  const runs = last === verseId ? runsOf(column, verseId) : runsOf(column).filter((r) => verseOf(r) >= verseId && verseOf(r) <= last);
  const before = runs.map((r) => r.getAttribute('data-wash'));
  for (const r of runs) r.setAttribute('data-wash', 'landing');
  let done = false;
  const restore = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    runs.forEach((r, i) => {
      if (r.getAttribute('data-wash') !== 'landing') return;
      const v = before[i];
      if (v === null || v === undefined || v === 'landing') r.removeAttribute('data-wash');
      else r.setAttribute('data-wash', v);
    });
  };
  const timer = setTimeout(restore, ms);
  return restore;
}
