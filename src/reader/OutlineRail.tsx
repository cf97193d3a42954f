import type { VerseId } from '../client/records';
import { ancestorsOf, buildTree, currentEntry, type OutlineNode } from './outline';
import type { OutlineEntryView, ReaderBook } from './source';

interface Props {
  book: ReaderBook;
  entries: OutlineEntryView[];
  currentVerseId: VerseId | null;
  onJump: (verseId: VerseId) => void;
  onBookStep: (direction: -1 | 1) => void;
  onOpenPicker: () => void;
  onHide?: () => void;
}

export function OutlineRail({ book, entries, currentVerseId, onJump, onBookStep, onOpenPicker, onHide }: Props) {
  const current = currentEntry(entries, currentVerseId);
  const open = new Set<OutlineEntryView>(current ? [current, ...ancestorsOf(entries, current)] : []);
  const item = (n: OutlineNode) => {
    const e = n.entry;
    const label = (
      <>
        <span className="zvo-sidebar-label">{`${e.marker} ${e.title}`}</span>
        <span className="qw-outline-range">{e.rangeText}</span>
      </>
    );
    const expanded = n.children.length > 0 ? open.has(e) : undefined;
    return (
      <li className="qw-outline-item" key={e.id} data-level={e.level} aria-expanded={expanded}>
        {e.startVerseId === null ? (
          <span className="zvo-sidebar-item qw-outline-unresolved" data-marker={e.marker}>
            {label}
          </span>
        ) : (
          <button
            type="button"
            className="zvo-sidebar-item"
            data-marker={e.marker}
            aria-current={e === current ? 'true' : undefined}
            onClick={() => onJump(e.startVerseId!)}
          >
            {label}
          </button>
        )}
        {expanded ? <ol className="qw-outline-children">{n.children.map(item)}</ol> : null}
      </li>
    );
  };
  return (
    <nav className="zvo-sidebar qw-outline" aria-label={`Outline of ${book.name}`}>
      <div className="qw-outline-head">
        <button type="button" className="zvo-btn zvo-btn-ghost qw-outline-book-step" aria-label="Previous book" onClick={() => onBookStep(-1)}>
          ‹
        </button>
        <button type="button" className="zvo-btn zvo-btn-ghost qw-outline-book" onClick={onOpenPicker}>
          {book.name}
        </button>
        <button type="button" className="zvo-btn zvo-btn-ghost qw-outline-book-step" aria-label="Next book" onClick={() => onBookStep(1)}>
          ›
        </button>
        {onHide ? (
          <button type="button" className="zvo-btn zvo-btn-ghost qw-outline-hide" aria-label="Hide outline" onClick={onHide}>
            ×
          </button>
        ) : null}
      </div>
      <ol className="qw-outline-tree">{buildTree(entries).map(item)}</ol>
    </nav>
  );
}
