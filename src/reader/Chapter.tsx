import { memo, type MouseEvent, type ReactNode } from 'react';
import type { Block as BlockRecord, Chapter as ChapterRecord, Footnote, FootnoteRun, VerseId } from '../client/records';
import { assertApparatusRuns, assertVerseText, classesOf, edgesOf, markerSitesOf, omittedOf } from './chapter-model';
import type { CrossRefView, ReaderBook } from './source';

export interface ReferenceFrom {
  anchor: HTMLElement;
  label: string;
  end: VerseId | null;
}
export type OnReference = (target: VerseId, from?: ReferenceFrom) => void;

export interface HandleProps {
  start: VerseId;
  end: VerseId;
  onDrag: (edge: 'start' | 'end', verseId: VerseId) => void;
}

export function VerseRun({ verseId, text, anchor, offset }: { verseId: VerseId; text: string; anchor: boolean; offset: number }) {
  assertVerseText(verseId, text);
  return (
    <span className="qw-v" data-v={verseId} data-o={offset} id={anchor ? `v-${verseId}` : undefined}>
      {text}
    </span>
  );
}

export function VerseNumber({ verse }: { verse: number }) {
  return (
    <span className="qw-vn" aria-hidden="true">
      {verse}
    </span>
  );
}

function FootnoteMarker({ footnote, onFootnote }: { footnote: Footnote; onFootnote: (f: Footnote, marker: HTMLElement) => void }) {
  return (
    <a
      className="qw-fnref"
      role="doc-noteref"
      id={`fnref-${footnote.id}`}
      href={`#fn-${footnote.id}`}
      tabIndex={0}
      aria-label={`Footnote ${footnote.letter}`}
      onClick={(e) => {
        e.preventDefault();
        onFootnote(footnote, e.currentTarget);
      }}
    >
      {footnote.letter}
    </a>
  );
}

/** A touch selection handle: zero-width, between segments, never inside a run. */
export function Handle({ edge, onDrag }: { edge: 'start' | 'end'; onDrag: (verseId: VerseId) => void }) {
  const report = (x: number, y: number) => {
    const el = document.elementFromPoint(x, y);
    const seg = el?.closest('.qw-seg');
    const run = seg?.querySelector('.qw-v') ?? el?.closest('.qw-v');
    const v = Number(run?.getAttribute('data-v'));
    if (Number.isInteger(v) && v > 0) onDrag(v);
  };
  return (
    <span
      className="qw-handle"
      data-edge={edge}
      role="slider"
      aria-label={edge === 'start' ? 'Selection start' : 'Selection end'}
      aria-valuetext={edge}
      onPointerDown={(e) => {
        e.preventDefault();
        e.stopPropagation();
        const el = e.currentTarget;
        try {
          el.setPointerCapture(e.pointerId);
        } catch {
          // the drag works without the capture
        }
        const move = (m: PointerEvent) => report(m.clientX, m.clientY);
        const end = () => {
          window.removeEventListener('pointermove', move);
          window.removeEventListener('pointerup', end);
          window.removeEventListener('pointercancel', end);
        };
        window.addEventListener('pointermove', move);
        window.addEventListener('pointerup', end);
        window.addEventListener('pointercancel', end);
      }}
    />
  );
}

export function Heading({ block, className }: { block: BlockRecord; className: string }) {
  // Heading text is not verse text: React writes it as text, and no offset is ever taken in it.
  const text = block.segments.map((s) => s.text).join('');
  return <h3 className={className}>{text}</h3>;
}

export function CrossRefs({ refs, onNavigate }: { refs: CrossRefView[]; onNavigate: OnReference }) {
  const items: ReactNode[] = ['('];
  refs.forEach((r, i) => {
    if (i > 0) items.push('; ');
    items.push(
      <span className="qw-xref-item" key={i}>
        {r.target === null ? (
          <span className="qw-xref-unresolved">{r.label}</span>
        ) : (
          <a
            className="qw-xref"
            href={`#v-${r.target}`}
            tabIndex={0}
            onClick={(e: MouseEvent<HTMLAnchorElement>) => {
              e.preventDefault();
              onNavigate(r.target!, { anchor: e.currentTarget, label: r.label, end: r.end });
            }}
          >
            {r.label}
          </a>
        )}
      </span>,
    );
  });
  items.push(')');
  return (
    <p className="qw-cross" aria-label="Cross-references">
      {items}
    </p>
  );
}

export function FootnoteBody({ runs, onNavigate }: { runs: FootnoteRun[]; onNavigate: OnReference }) {
  assertApparatusRuns(runs, 'footnote');
  return (
    <span className="qw-fn-body">
      {runs.map((r, i) => {
        if (r.kind === 'text') return r.value;
        if (r.kind === 'italic')
          return (
            <i className="qw-fn-i" key={i}>
              {r.value}
            </i>
          );
        const { label, target } = r.value;
        if (target === null)
          return (
            <span className="qw-fn-ref-unresolved" key={i}>
              {label}
            </span>
          );
        return (
          <a
            className="qw-fn-ref"
            key={i}
            href={`#v-${target}`}
            data-target={target}
            tabIndex={0}
            onClick={(e) => {
              e.preventDefault();
              onNavigate(target, { anchor: e.currentTarget, label, end: null });
            }}
          >
            {label}
          </a>
        );
      })}
    </span>
  );
}

export function ChapterFootnotes({
  footnotes,
  book,
  chapter,
  onNavigate,
}: {
  footnotes: Footnote[];
  book: ReaderBook;
  chapter: number;
  onNavigate: OnReference;
}) {
  if (footnotes.length === 0) return null;
  return (
    <aside className="qw-chapter-notes" aria-label={`Footnotes for ${book.refName} ${chapter}`}>
      <ol className="qw-chapter-notes-list">
        {footnotes.map((f) => (
          <li id={`fn-${f.id}`} className="qw-chapter-note" key={f.id}>
            <a className="qw-chapter-note-back" href={`#fnref-${f.id}`} aria-label={`Back to verse ${f.verseId % 1000}`}>
              {f.letter}
            </a>
            <span className="qw-chapter-note-ref">{`${f.verseId % 1000} `}</span>
            <FootnoteBody runs={f.runs} onNavigate={onNavigate} />
          </li>
        ))}
      </ol>
    </aside>
  );
}

export function OmittedSlot({ verse }: { verse: number }) {
  return (
    <p className="qw-omitted" data-omitted-verse={verse} role="note">
      <span className="qw-omitted-num">{verse}</span>
      <span className="qw-omitted-say">This verse is not in this translation.</span>
    </p>
  );
}

export function BookOpening({ book }: { book: ReaderBook }) {
  return (
    <section className="qw-book" aria-label={book.name}>
      <h1 className="qw-book-name">{book.name}</h1>
    </section>
  );
}

export function ChapterEnd({ start }: { start: { label: string | null; go: () => void } }) {
  const label = start.label ?? 'this chapter';
  return (
    <nav className="qw-chapter-end" aria-label="Chapters">
      <button type="button" className="qw-chapter-step" data-direction="prev" aria-label={`Go to the start of ${label}`} onClick={start.go}>
        {`↑ Start of ${label}`}
      </button>
    </nav>
  );
}

export function Unreadable({ label, reason, sentence = 'This chapter could not be read' }: { label: string; reason: string; sentence?: string }) {
  return (
    <section className="qw-chapter qw-unreadable" role="alert" aria-label={`${label} could not be read`}>
      <h2 className="qw-chapter-mark">{label}</h2>
      <p className="qw-unreadable-reason">{`${sentence}: ${reason}`}</p>
    </section>
  );
}

interface BlockProps {
  block: BlockRecord;
  className: string;
  blockIndex: number;
  markerSites: Map<string, Footnote[]>;
  onFootnote: (f: Footnote, marker: HTMLElement) => void;
  handleStartAt: string | null;
  handleEndAt: string | null;
  onHandleDrag?: (edge: 'start' | 'end', verseId: VerseId) => void;
}

export function Block({ block, className, blockIndex, markerSites, onFootnote, handleStartAt, handleEndAt, onHandleDrag }: BlockProps) {
  if (block.kind !== 'p') return <Heading block={block} className={className} />;
  const children: ReactNode[] = [];
  let previous: VerseId | null = null;
  block.segments.forEach((s, si) => {
    if (s.verseId === null) return;
    const key = `${blockIndex}:${si}`;
    if (previous !== null && s.verseId !== previous) children.push(' ');
    previous = s.verseId;
    if (handleStartAt === key && onHandleDrag)
      children.push(<Handle key={`hs${si}`} edge="start" onDrag={(v) => onHandleDrag('start', v)} />);
    const notes = markerSites.get(key);
    children.push(
      <span className="qw-seg" key={si}>
        {s.marker ? <VerseNumber verse={s.verseId % 1000} /> : null}
        <VerseRun verseId={s.verseId} text={s.text} anchor={s.anchor} offset={s.verseOffset} />
        {notes?.map((f) => <FootnoteMarker key={f.id} footnote={f} onFootnote={onFootnote} />)}
      </span>,
    );
    if (handleEndAt === key && onHandleDrag) children.push(<Handle key={`he${si}`} edge="end" onDrag={(v) => onHandleDrag('end', v)} />);
  });
  return <p className={className}>{children}</p>;
}

export interface ChapterProps {
  book: ReaderBook;
  chapter: ChapterRecord;
  crossRefs: Map<number, CrossRefView[]> | undefined;
  onFootnote: (f: Footnote, marker: HTMLElement) => void;
  onNavigate: OnReference;
  handles?: HandleProps | null;
  /** How many of its blocks to show; the rest, its closing omitted verses and its children wait. */
  shown?: number;
  children?: ReactNode;
}

function ChapterView({ book, chapter, crossRefs, onFootnote, onNavigate, handles, shown, children }: ChapterProps) {
  const classes = classesOf(chapter);
  const sites = markerSitesOf(chapter);
  const omitted = omittedOf(chapter);
  const edges = edgesOf(chapter);
  const startAt = handles ? (edges.get(handles.start)?.first ?? null) : null;
  const endAt = handles ? (edges.get(handles.end)?.last ?? null) : null;
  const name = `${book.refName} ${chapter.number}`;
  const partial = shown !== undefined && shown < chapter.blocks.length;
  const blocks = partial ? chapter.blocks.slice(0, shown) : chapter.blocks;
  return (
    <section className="qw-chapter" data-chapter={chapter.book * 1000 + chapter.number} data-partial={partial ? 'true' : undefined} aria-label={name}>
      <h2 className="qw-chapter-mark">{name}</h2>
      {blocks.map((b, i) => {
        const refs = b.kind !== 'p' ? crossRefs?.get(i) : undefined;
        return [
          <Block
            key={`b${b.id}`}
            block={b}
            className={classes[i]!}
            blockIndex={i}
            markerSites={sites}
            onFootnote={onFootnote}
            handleStartAt={startAt}
            handleEndAt={endAt}
            onHandleDrag={handles?.onDrag}
          />,
          refs && refs.length > 0 ? <CrossRefs key={`x${b.id}`} refs={refs} onNavigate={onNavigate} /> : null,
          ...(omitted.get(i) ?? []).map((v) => <OmittedSlot key={`o${v}`} verse={v} />),
        ];
      })}
      {partial
        ? null
        : (omitted.get(-1) ?? []).map((v) => (
            <OmittedSlot key={`o${v}`} verse={v} />
          ))}
      {partial ? null : children}
    </section>
  );
}

/** Memoised on its record, so cursor, marks and scrolling never re-render scripture. */
export const Chapter = memo(ChapterView);
