// The Library's shared pieces: a row, its list, the verse's words, the empty and failure block.
import { useEffect, useRef, useState, type ReactNode, type Ref } from 'react';
import type { Passage, VerseId, VerseRangeArg } from '../../client';
import { joinPassageText } from '../../reader/copy';
import type { LibraryTab } from './LibrarySheet';

export type LibraryRowKind = 'bookmark' | 'highlight' | 'note';
const KIND_CLASSES: Record<LibraryRowKind, [string, string]> = {
  bookmark: ['qw-chrome-bookmark-go', 'qw-chrome-bookmark-ref'],
  highlight: ['qw-chrome-bookmark-go', 'qw-chrome-highlight-ref'],
  note: ['qw-chrome-note-go', 'qw-chrome-hit-ref'],
};

export interface LibraryRowProps {
  kind: LibraryRowKind;
  rowId: string;
  reference: string;
  aside?: ReactNode;
  onGo: () => void;
  testId?: string;
  children?: ReactNode;
  actions?: ReactNode;
  editor?: ReactNode;
  flag?: string | null;
  goRef?: Ref<HTMLButtonElement>;
}

export function LibraryRow({ kind, rowId, reference, aside, onGo, testId, children, actions, editor, flag, goRef }: LibraryRowProps) {
  const [goClass, refClass] = KIND_CLASSES[kind];
  const head = (
    <span className="qw-chrome-library-row-head">
      <span className={`qw-chrome-library-row-ref ${refClass}`}>{reference}</span>
      {aside}
    </span>
  );
  const editing = editor !== undefined && editor !== null;
  return (
    <li className="qw-chrome-library-row" data-library-row={rowId} data-library-kind={kind} data-editing={editing ? 'true' : undefined} data-testid={testId}>
      {editing ? (
        <div className="qw-chrome-library-row-main">
          {head}
          {editor}
        </div>
      ) : (
        <button ref={goRef} type="button" className={`qw-chrome-library-row-go ${goClass}`} onClick={onGo}>
          {head}
          {children}
        </button>
      )}
      {!editing && actions !== undefined && <div className="qw-chrome-library-row-actions">{actions}</div>}
      {flag !== undefined && flag !== null && <p className="qw-chrome-library-row-flag">{flag}</p>}
    </li>
  );
}

export function LibraryList({ children }: { children: ReactNode }) {
  return <ol className="qw-chrome-library-list">{children}</ol>;
}

export type PassageReader = (range: VerseRangeArg) => Promise<Passage | null>;

/** Counts the verse reads the Library makes, for the benchmarks. */
export const verseReads = { count: 0 };

/** The verse's words, read when the line first comes into view; the empty line holds its room. */
export function LibraryVerseText({ verseId, passage }: { verseId: VerseId; passage: PassageReader }) {
  const line = useRef<HTMLSpanElement>(null);
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    const el = line.current;
    if (el === null) return;
    let live = true;
    let asked = false;
    const read = () => {
      if (asked) return;
      asked = true;
      verseReads.count += 1;
      passage({ startVerseId: verseId, endVerseId: verseId }).then(
        (p) => {
          if (!live || p === null) return;
          try {
            setText(joinPassageText(p.verses));
          } catch {
            // A passage that contradicts itself shows nothing.
          }
        },
        () => undefined,
      );
    };
    if (typeof IntersectionObserver === 'undefined') {
      read();
      return () => {
        live = false;
      };
    }
    const seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        seen.disconnect();
        read();
      }
    });
    seen.observe(el);
    return () => {
      live = false;
      seen.disconnect();
    };
  }, [verseId, passage]);
  return (
    <span ref={line} className="qw-chrome-library-row-text qw-chrome-library-row-verse" data-verse-text={text === null ? 'pending' : 'shown'}>
      {text ?? ''}
    </span>
  );
}

/** Gives a ref for a row's Edit button; focus returns to it when editing ends. */
export function useReturnFocus(editing: boolean) {
  const ref = useRef<HTMLButtonElement>(null);
  const was = useRef(editing);
  useEffect(() => {
    if (was.current && !editing) ref.current?.focus({ preventScroll: true });
    was.current = editing;
  }, [editing]);
  return ref;
}

export interface LibraryEmptyProps {
  tab: LibraryTab;
  state: 'empty' | 'no-match' | 'refused';
  title: string;
  children?: ReactNode;
  alert?: boolean;
}

export function LibraryEmpty({ tab, state, title, children, alert = false }: LibraryEmptyProps) {
  const attr = { [`data-${tab}-state`]: state };
  return (
    <section className="zvo-empty qw-chrome-library-empty" aria-label={title} role={alert ? 'alert' : undefined} {...attr}>
      <h3 className="zvo-empty-title">{title}</h3>
      {children !== undefined && <p className="zvo-empty-msg">{children}</p>}
    </section>
  );
}

export const FIRST_ROWS = 30;
export const MORE_ROWS_PER_FRAME = 200;

/**
 * How many rows to draw: a first screenful at once, the rest a frame at a time, so a long list
 * paints its top at once. Starts over when the key (the query, the order) changes.
 */
export function useRowBudget(total: number, key: string): number {
  const [budget, setBudget] = useState({ key, n: FIRST_ROWS });
  const n = budget.key === key ? budget.n : FIRST_ROWS;
  useEffect(() => {
    if (budget.key !== key) {
      setBudget({ key, n: FIRST_ROWS });
      return;
    }
    if (n >= total) return;
    const frame = requestAnimationFrame(() => setBudget((b) => (b.key === key ? { key, n: b.n + MORE_ROWS_PER_FRAME } : b)));
    return () => cancelAnimationFrame(frame);
  }, [budget.key, key, n, total]);
  return n;
}

/** Cuts sections of rows down to a budget, in order; sections past the budget are not drawn. */
export function withinBudget<S extends { rows: readonly R[] }, R>(sections: readonly S[], budget: number): S[] {
  let left = budget;
  const out: S[] = [];
  for (const s of sections) {
    if (left <= 0) break;
    const rows = s.rows.slice(0, left);
    left -= rows.length;
    out.push(rows.length === s.rows.length ? s : { ...s, rows });
  }
  return out;
}

/** A stable object whose methods always call the latest given ones. */
export function useLatest<T extends Record<string, (...args: never[]) => unknown>>(fns: T): T {
  const ref = useRef(fns);
  ref.current = fns;
  const [stable] = useState(() => {
    const out = {} as Record<string, unknown>;
    for (const k of Object.keys(fns)) out[k] = (...args: never[]) => (ref.current[k] as (...a: never[]) => unknown)(...args);
    return out as T;
  });
  return stable;
}
