// The full search: every matching verse, a page at a time, in Bible order or by best match,
// filtered to one book from the per-book counts, optionally by whole words only.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Segmented, Switch } from '../chrome';
import { radioTabIndex, useRadioGroup } from '../chrome/radio-group';
import type { Span, VerseHit, VerseId } from '../client/records';
import type { StudySource } from '../study/source';
import { Unavailable } from '../study/Unavailable';
import { errorMessage } from './errors';
import { EMPTY_HINT } from './SearchSheet';
import type { SearchParams, SearchSort } from './search-params';
import { VerseHitRow, type PeekOpener } from './VerseHitRow';

export const SEARCH_PAGE_SIZE = 50;

export const WHOLE_WORDS_HINT = 'Every word must be in the verse, whole: turn off Whole words only, try fewer words, or put a phrase in “quotes”.';

const ORDER_OPTIONS = [
  { value: 'canonical', label: 'Bible order' },
  { value: 'relevance', label: 'Best match' },
] as const;

export interface SearchScreenProps {
  source: StudySource;
  params: SearchParams;
  onParams: (next: SearchParams) => void;
  onLand: (verseId: VerseId, spans?: Span[]) => void;
  onPeek?: PeekOpener;
  pageSize?: number;
}

// Each answer keeps the question it answers, so a list is never shown under another question's
// count or filter in the frames before the new question's answer comes.
type Answered =
  | { state: 'refused'; message: string }
  | { state: 'results'; hits: VerseHit[]; total: number; byBook: { book: number; name: string; count: number }[]; more: 'idle' | 'loading' | { refused: string } };
type Shown = { state: 'idle' } | { state: 'loading' } | Answered;

const questionOf = (p: SearchParams, pageSize: number) => JSON.stringify([p.query, p.sort, p.book, p.wholeWords, pageSize]);

/** How many hits the list may grow to: the chosen book's count, else the total. */
export function reachable(total: number, byBook: readonly { book: number; count: number }[], book: number | null): number {
  if (book === null) return total;
  return byBook.find((b) => b.book === book)?.count ?? 0;
}

export function countLine(total: number, byBook: readonly { book: number; name: string; count: number }[], book: number | null): string {
  const noun = total === 1 ? 'verse' : 'verses';
  if (book === null) return `${total} ${noun}`;
  const b = byBook.find((x) => x.book === book);
  return `${b?.count ?? 0} in ${b?.name ?? ''} · ${total} ${noun} in all`;
}

export function SearchScreen({ source, params, onParams, onLand, onPeek, pageSize = SEARCH_PAGE_SIZE }: SearchScreenProps) {
  const [answer, setAnswer] = useState<(Answered & { question: string }) | null>(null);
  const seq = useRef(0);
  const onBooksKey = useRadioGroup();
  const { query, sort, book, wholeWords } = params;
  const search = source.searchVerses;
  const question = questionOf(params, pageSize);
  const shown: Shown = query.trim() === '' ? { state: 'idle' } : answer !== null && answer.question === question ? answer : { state: 'loading' };
  const setShown = (next: Answered) => setAnswer({ ...next, question });

  useEffect(() => {
    const n = ++seq.current;
    if (search === undefined) return;
    if (query.trim() === '') return;
    search(query, sort, 0, pageSize, book, wholeWords).then(
      (page) => n === seq.current && setShown({ state: 'results', hits: page.hits, total: page.total, byBook: page.byBook, more: 'idle' }),
      (e: unknown) => n === seq.current && setShown({ state: 'refused', message: errorMessage(e) }),
    );
  }, [search, query, sort, book, wholeWords, pageSize]);

  if (search === undefined)
    return (
      <section className="qw-chrome-search-screen" aria-label="Search Results" data-search-state="unavailable">
        <Unavailable what="Full search" />
      </section>
    );

  const showMore = () => {
    if (shown.state !== 'results') return;
    const n = seq.current;
    const held = shown.hits;
    setShown({ ...shown, more: 'loading' });
    search(query, sort, held.length, pageSize, book, wholeWords).then(
      (page) => {
        if (n !== seq.current) return;
        setAnswer((s) => (s !== null && s.state === 'results' ? { ...s, hits: [...s.hits, ...page.hits], total: page.total, byBook: page.byBook, more: 'idle' } : s));
      },
      (e: unknown) => {
        if (n !== seq.current) return;
        setAnswer((s) => (s !== null && s.state === 'results' ? { ...s, more: { refused: errorMessage(e) } } : s));
      },
    );
  };

  const set = (patch: Partial<SearchParams>) => onParams({ ...params, ...patch });

  let body: ReactNode;
  if (shown.state === 'idle') body = <p className="qw-chrome-search-hint">Type a word or a phrase to search every verse.</p>;
  else if (shown.state === 'loading') body = <p className="qw-chrome-search-hint">Searching…</p>;
  else if (shown.state === 'refused') body = <p className="qw-chrome-study-refused">{`Search could not run — ${shown.message}`}</p>;
  else if (shown.total === 0)
    body = (
      <>
        <p className="qw-chrome-search-empty">{`No verses match “${query}”.`}</p>
        <p className="qw-chrome-search-hint">{wholeWords ? WHOLE_WORDS_HINT : EMPTY_HINT}</p>
      </>
    );
  else {
    const limit = reachable(shown.total, shown.byBook, book);
    const entries = [{ book: null as number | null, label: `All (${shown.total})` }, ...shown.byBook.map((b) => ({ book: b.book as number | null, label: `${b.name} (${b.count})` }))];
    const anyChecked = entries.some((e) => e.book === book);
    body = (
      <>
        <p className="qw-chrome-search-count" role="status">
          {countLine(shown.total, shown.byBook, book)}
        </p>
        <div className="qw-chrome-search-books" role="radiogroup" aria-label="Books" onKeyDown={onBooksKey}>
          {entries.map((e, i) => (
            <button
              key={e.book ?? 'all'}
              type="button"
              role="radio"
              className="zvo-btn zvo-btn-ghost qw-chrome-search-book"
              aria-checked={e.book === book}
              tabIndex={radioTabIndex(e.book === book, i, anyChecked)}
              onClick={() => e.book !== book && set({ book: e.book })}
            >
              {e.label}
            </button>
          ))}
        </div>
        <div className="qw-chrome-search-hits">
          {shown.hits.map((h) => (
            <VerseHitRow
              key={h.verseId}
              hit={h}
              {...(source.reference === undefined ? {} : { reference: source.reference })}
              onLand={onLand}
              {...(onPeek === undefined ? {} : { onPeek })}
            />
          ))}
        </div>
        {shown.hits.length < limit && (
          <div className="qw-chrome-search-more">
            {typeof shown.more === 'object' && <p className="qw-chrome-study-refused">{`The next verses could not be read — ${shown.more.refused}`}</p>}
            {shown.more === 'loading' ? (
              <p className="qw-chrome-search-hint">Loading more…</p>
            ) : (
              <button type="button" className="zvo-btn qw-chrome-search-more-btn" onClick={showMore}>
                Show more
              </button>
            )}
          </div>
        )}
      </>
    );
  }

  return (
    <section className="qw-chrome-search-screen" aria-label="Search Results" data-search-state={shown.state === 'results' ? (shown.total === 0 ? 'empty' : 'results') : shown.state}>
      <div className="qw-chrome-search-controls">
        <input
          className="zvo-input qw-chrome-search-field"
          type="search"
          aria-label="Search the whole Bible"
          placeholder="Search the whole Bible…"
          enterKeyHint="search"
          autoComplete="off"
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          value={query}
          onChange={(e) => set({ query: e.target.value, book: null })}
        />
        <Segmented<SearchSort> label="Order" value={sort} options={ORDER_OPTIONS} onChange={(v) => set({ sort: v })} />
        <span className="qw-chrome-search-switch">
          <Switch label="Whole words only" checked={wholeWords} onChange={(v) => set({ wholeWords: v })} />
          <span aria-hidden="true">Whole words only</span>
        </span>
      </div>
      {body}
    </section>
  );
}
