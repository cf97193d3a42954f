// The search sheet: one field answered on every keystroke by the engine's quick search, in five
// sections, or the recent passages while the field is empty.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { Icon } from '../chrome';
import type { BookCandidate, IdRange, QuickSearchResult, RecentPassage, Span, TopicHit, VerseId } from '../client/records';
import { openerNow, returnFocus } from '../reader/focus-return';
import type { StudySource } from '../study/source';
import { messageOf } from '../study/reason';
import { Unavailable } from '../study/Unavailable';
import { markWords } from './Marked';
import { rankTopics } from './marks';
import { reasonSentence } from './reason';
import { VerseHitRow, type PeekOpener } from './VerseHitRow';

export const TOPIC_SEARCH_LIMIT = 200;
export const QUICK_TOPIC_CAP = 8;
export const TOPICS_SHOWN = 4;
export const TOPICS_SHOWN_TOUCH = 2;
export const SECTIONS = ['Reference', 'Books', 'Topics', 'Verses', 'Notes'] as const;

export const EMPTY_HINT = 'Every word must be in the verse: try fewer or shorter words, or put a phrase in “quotes”.';

export type SheetMode = 'search' | 'goTo';

export interface SearchSheetProps {
  source: StudySource;
  mode: SheetMode;
  initialQuery?: string;
  onClose: () => void;
  /** The verse and, for a verse hit, its spans; the words in the field at that moment come third. */
  onLand: (verseId: VerseId, spans?: Span[], words?: string) => void;
  onOpenTopic?: (topicId: number) => void;
  onSeeAll?: (query: string) => void;
  onPeek?: PeekOpener;
  touch?: boolean;
}

type Quick =
  | { state: 'idle' }
  | { state: 'loading'; words: string }
  | { state: 'refused'; words: string; message: string }
  | { state: 'done'; words: string; result: QuickSearchResult };

type Recent = { state: 'loading' } | { state: 'ok'; list: RecentPassage[] } | { state: 'refused'; message: string };

/** The place Return lands on with no active row, or null. */
export function returnTarget(result: QuickSearchResult): VerseId | null {
  if (result.reference?.status === 'exact') return result.reference.value.range.start;
  const first = result.verses[0];
  if (first !== undefined) return first.verseId;
  if (result.suggestion !== null) return result.suggestion.range.start;
  return null;
}

export function isEmptyResult(r: QuickSearchResult): boolean {
  return r.reference === null && r.suggestion === null && r.books.length === 0 && r.topics.length === 0 && r.verses.length === 0 && r.notes.length === 0;
}

/** The Topics heading's count: none while the wide answer is awaited. */
export function topicCount(shown: 'wide' | 'quick', length: number, awaitingWide: boolean): string | null {
  if (shown === 'wide') return length >= TOPIC_SEARCH_LIMIT ? `${TOPIC_SEARCH_LIMIT}+` : String(length);
  if (awaitingWide) return null;
  return length >= QUICK_TOPIC_CAP ? `${QUICK_TOPIC_CAP}+` : String(length);
}

const sameChapter = (r: IdRange) => Math.floor(r.start / 1000) === Math.floor(r.end / 1000);
const OPTION = '[role="option"]';

export function SearchSheet({ source, mode, initialQuery = '', onClose, onLand, onOpenTopic, onSeeAll, onPeek, touch = false }: SearchSheetProps) {
  const [words, setWords] = useState(initialQuery);
  const wordsNow = useRef(initialQuery);
  wordsNow.current = words;
  const [quick, setQuick] = useState<Quick>({ state: 'idle' });
  const [wide, setWide] = useState<{ words: string; topics: TopicHit[] } | null>(null);
  const [recent, setRecent] = useState<Recent | null>(null);
  const [active, setActive] = useState(-1);
  // A list box must hold options; while it holds only a sentence it is that sentence's status.
  const [hasOptions, setHasOptions] = useState(false);
  const [allTopics, setAllTopics] = useState(false);
  const [rangeName, setRangeName] = useState<{ key: string; name: string | null } | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const seq = useRef(0);
  const wideSeq = useRef(0);
  // Return pressed while the answer for the words now in the field is still on its way.
  const waitingReturn = useRef<string | null>(null);
  // The latest answer as soon as it arrives, before it is drawn: Return acts on it at once.
  const answered = useRef<{ words: string; result: QuickSearchResult } | null>(null);
  const opener = useRef<Element | null>(null);

  // The bar behind is made inert as the sheet mounts, which drops the focus of the button that
  // opened it: the opener is what last held the focus outside a dialog.
  useLayoutEffect(() => {
    opener.current = openerNow();
    input.current?.focus();
    return () => returnFocus(opener.current instanceof HTMLElement ? opener.current : null);
  }, []);

  const land = useCallback(
    (verseId: VerseId, spans?: Span[]) => {
      onLand(verseId, spans, wordsNow.current);
      onClose();
    },
    [onLand, onClose],
  );

  /** Return with no active row: the exact reference, else the first verse hit, else the suggestion. */
  const landOn = useCallback(
    (result: QuickSearchResult) => {
      const target = returnTarget(result);
      if (target === null) return;
      const hit = result.reference?.status === 'exact' ? undefined : result.verses[0];
      land(target, hit !== undefined && hit.verseId === target ? hit.ranges : undefined);
    },
    [land],
  );

  const ask = useCallback(
    (text: string) => {
      const n = ++seq.current;
      const trimmed = text.trim();
      if (trimmed === '' || source.quickSearch === undefined) {
        setQuick({ state: 'idle' });
      } else {
        setQuick({ state: 'loading', words: text });
        source.quickSearch(text).then(
          (result) => {
            if (n !== seq.current) return;
            answered.current = { words: text, result };
            setQuick({ state: 'done', words: text, result });
            if (waitingReturn.current === text) {
              waitingReturn.current = null;
              landOn(result);
            }
          },
          (e: unknown) => {
            if (n !== seq.current) return;
            waitingReturn.current = null;
            setQuick({ state: 'refused', words: text, message: messageOf(e) });
          },
        );
      }
      const w = ++wideSeq.current;
      if (trimmed !== '' && source.searchTopics !== undefined) {
        source.searchTopics(trimmed, TOPIC_SEARCH_LIMIT).then(
          (topics) => w === wideSeq.current && setWide({ words: trimmed, topics }),
          () => w === wideSeq.current && setWide({ words: trimmed, topics: [] }),
        );
      }
    },
    [source, landOn],
  );

  useEffect(() => {
    ask(initialQuery);
    if (source.recentPassages === undefined) return;
    let live = true;
    setRecent({ state: 'loading' });
    source.recentPassages().then(
      (list) => live && setRecent({ state: 'ok', list }),
      (e: unknown) => live && setRecent({ state: 'refused', message: messageOf(e) }),
    );
    return () => {
      live = false;
      seq.current++;
      wideSeq.current++;
    };
    // Opening asks once; later asks come from the field.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const trimmed = words.trim();
  const result = quick.state === 'done' && quick.words === words ? quick.result : null;
  const exact = result?.reference?.status === 'exact' ? result.reference.value : null;
  const exactKey = exact === null ? null : `${exact.range.start}-${exact.range.end}`;

  // The Go to row's name, asked for the very range in the answer.
  useEffect(() => {
    if (exact === null || exactKey === null || source.rangeReference === undefined) return;
    let live = true;
    source.rangeReference(exact.range).then(
      (name) => live && setRangeName({ key: exactKey, name }),
      () => live && setRangeName({ key: exactKey, name: null }),
    );
    return () => {
      live = false;
    };
    // exactKey stands for the range.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [exactKey, source]);

  // Number the option rows in document order after every render.
  useLayoutEffect(() => {
    const rows = list.current === null ? [] : Array.from(list.current.querySelectorAll<HTMLElement>(OPTION));
    const current = active >= rows.length ? rows.length - 1 : active;
    rows.forEach((row, i) => {
      row.id = `qw-chrome-search-opt-${i}`;
      row.setAttribute('aria-selected', i === current ? 'true' : 'false');
    });
    if (current !== active) setActive(current);
    if (rows.length > 0 !== hasOptions) setHasOptions(rows.length > 0);
    const el = rows[current];
    if (el !== undefined && typeof el.scrollIntoView === 'function') el.scrollIntoView({ block: 'nearest' });
  });

  const change = (text: string) => {
    setWords(text);
    wordsNow.current = text;
    setActive(-1);
    setAllTopics(false);
    waitingReturn.current = null;
    ask(text);
  };

  const optionRows = () => (list.current === null ? [] : Array.from(list.current.querySelectorAll<HTMLElement>(OPTION)));

  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const rows = optionRows();
    const n = rows.length;
    let next: number | null = null;
    if (e.key === 'ArrowDown' && n > 0) next = active < 0 ? 0 : (active + 1) % n;
    else if (e.key === 'ArrowUp' && n > 0) next = active < 0 ? n - 1 : (active - 1 + n) % n;
    else if (e.key === 'Home' && active >= 0 && n > 0) next = 0;
    else if (e.key === 'End' && active >= 0 && n > 0) next = n - 1;
    else if (e.key === 'Enter') {
      e.preventDefault();
      const row = active >= 0 ? rows[active] : undefined;
      if (row !== undefined) {
        const holder = row.parentElement;
        const peek = holder?.classList.contains('qw-chrome-verse-hit') === true ? holder.querySelector<HTMLElement>('.qw-chrome-hit-peek') : null;
        if (e.shiftKey && peek !== null) peek.click();
        else row.click();
        return;
      }
      if (trimmed === '') return;
      const now = wordsNow.current;
      if (answered.current !== null && answered.current.words === now) landOn(answered.current.result);
      else if (source.quickSearch !== undefined) waitingReturn.current = now;
      return;
    }
    if (next !== null) {
      e.preventDefault();
      setActive(next);
    }
  };

  // A peek opened from the keyboard has no anchor; focus stays with the field.
  const peekFrom: PeekOpener = (req) => {
    onPeek?.(req);
    if (req.anchor === null) input.current?.focus();
  };

  const onDialogKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Escape' && !e.defaultPrevented) {
      e.preventDefault();
      e.stopPropagation();
      onClose();
    }
  };

  const fieldName = mode === 'goTo' ? 'Go to a reference' : 'Search the text';
  const body = renderBody();

  function row(key: string, label: ReactNode, onPress: () => void): ReactNode {
    return (
      <button key={key} type="button" className="zvo-palette-item" role="option" tabIndex={-1} onClick={onPress}>
        {label}
      </button>
    );
  }

  function group(title: (typeof SECTIONS)[number] | 'Recent', count: string | null, children: ReactNode, headed = true): ReactNode {
    return (
      <div key={title} role="group" aria-label={title} className="qw-chrome-search-section">
        {headed && (
          <div className="zvo-palette-group qw-chrome-search-heading" role="presentation">
            {title}
            {count !== null && <span className="qw-chrome-search-n">{` ${count}`}</span>}
          </div>
        )}
        {children}
      </div>
    );
  }

  function renderBody(): { state: string; content: ReactNode } {
    if (source.quickSearch === undefined) return { state: 'unavailable', content: <Unavailable what="Search" /> };
    if (trimmed === '') {
      let recentPart: ReactNode = null;
      if (recent?.state === 'refused') recentPart = <p className="qw-chrome-study-refused">{`Recent passages could not be read — ${recent.message}`}</p>;
      else if (recent?.state === 'ok' && recent.list.length > 0)
        recentPart = group(
          'Recent',
          null,
          recent.list.map((p) => row(`r${p.verseId}`, p.reference, () => land(p.verseId))),
        );
      return {
        state: 'idle',
        content: (
          <>
            <p className="qw-chrome-search-hint">Type to search the text, or type a reference.</p>
            {recentPart}
          </>
        ),
      };
    }
    if (quick.state === 'refused' && quick.words === words)
      return { state: 'refused', content: <p className="qw-chrome-study-refused">{`Search could not run — ${quick.message}`}</p> };
    if (result === null) return { state: 'loading', content: <p className="qw-chrome-search-hint">Searching…</p> };
    if (isEmptyResult(result))
      return {
        state: 'empty',
        content: (
          <>
            <p className="qw-chrome-search-empty">{`No results for “${trimmed}”.`}</p>
            <p className="qw-chrome-search-hint">{EMPTY_HINT}</p>
          </>
        ),
      };
    return { state: 'results', content: sections(result) };
  }

  function sections(r: QuickSearchResult): ReactNode {
    const out: ReactNode[] = [];
    // Reference.
    const ref = r.reference;
    if (ref === null && r.suggestion !== null) {
      const s = r.suggestion;
      out.push(group('Reference', null, row('suggest', `Did you mean ${s.reference}?`, () => land(s.range.start)), false));
    } else if (ref?.status === 'exact') {
      const { range, clamped } = ref.value;
      const known = rangeName !== null && rangeName.key === exactKey ? rangeName.name : null;
      const name = known ?? `“${trimmed}”`;
      const go = () => land(range.start);
      out.push(
        group(
          'Reference',
          null,
          <div className="qw-chrome-verse-hit">
            {row('exact', `Go to ${name}${clamped ? ' — the chapter is shorter, so this opens its last verse' : ''}`, go)}
            {onPeek !== undefined && sameChapter(range) && (
              <button
                type="button"
                className="zvo-btn zvo-btn-ghost qw-chrome-hit-peek"
                tabIndex={-1}
                aria-hidden="true"
                aria-label={`Peek at ${known ?? trimmed}`}
                onClick={(e) => peekFrom({ title: known ?? trimmed, ranges: [{ start: range.start, end: range.end }], anchor: e.detail > 0 ? e.currentTarget : null, go })}
              >
                Peek
              </button>
            )}
          </div>,
          false,
        ),
      );
    } else if (ref?.status === 'ambiguous') {
      out.push(group('Reference', null, ref.value.candidates.map((c: BookCandidate) => row(`c${c.number}`, c.name, () => land(c.target.start))), false));
    } else if (ref?.status === 'invalid') {
      out.push(
        // Inside a list box nothing but options and groups may carry a role: the list is the
        // status while this line stands alone, and the line describes the field.
        <p key="invalid" id="qw-chrome-search-invalid" className="qw-chrome-search-hint">
          {`“${trimmed}” is not a place in the text: ${reasonSentence(ref.value.reason)}.`}
        </p>,
      );
    }
    if (r.books.length > 0) out.push(group('Books', null, r.books.map((b) => row(`b${b.number}`, b.name, () => land(b.target.start)))));
    // Topics: the wide answer once it has come for these words, else the quick answer's.
    const wideCounts = wide !== null && wide.words === trimmed;
    const useWide = wideCounts && wide.topics.length > 0;
    const topics = useWide ? wide.topics : r.topics;
    if (topics.length > 0) {
      const awaiting = source.searchTopics !== undefined && !wideCounts;
      const ranked = rankTopics(topics, trimmed);
      const cap = touch ? TOPICS_SHOWN_TOUCH : TOPICS_SHOWN;
      const drawn = allTopics ? ranked : ranked.slice(0, cap);
      out.push(
        group(
          'Topics',
          topicCount(useWide ? 'wide' : 'quick', topics.length, awaiting),
          <>
            {drawn.map((t) =>
              onOpenTopic === undefined ? (
                <p key={`t${t.topicId}`} className="qw-chrome-search-topic">
                  {markWords(t.path, trimmed)}
                </p>
              ) : (
                // One run of text: the marks and the words between them are not spread across the row.
                row(`t${t.topicId}`, <span className="qw-chrome-search-topic-title">{markWords(t.path, trimmed)}</span>, () => {
                  onClose();
                  onOpenTopic(t.topicId);
                })
              ),
            )}
            {!allTopics && ranked.length > cap && row('moreTopics', 'Show more topics', () => setAllTopics(true))}
          </>,
        ),
      );
    }
    if (r.verses.length > 0) {
      const shown = r.verses.length;
      out.push(
        group(
          'Verses',
          String(Math.max(r.verseTotal, shown)),
          <>
            {r.verses.map((h) => (
              <VerseHitRow
                key={`v${h.verseId}`}
                hit={h}
                {...(source.reference === undefined ? {} : { reference: source.reference })}
                onLand={land}
                option
                {...(onPeek === undefined ? {} : { onPeek: peekFrom })}
              />
            ))}
            {r.verseTotal > shown &&
              (onSeeAll !== undefined ? (
                row('seeAll', `See all ${r.verseTotal} matches`, () => onSeeAll(words))
              ) : (
                <p className="qw-chrome-search-more">{`${r.verseTotal} matches in all — the list shows the first ${shown}.`}</p>
              ))}
          </>,
        ),
      );
    }
    if (r.notes.length > 0) out.push(group('Notes', null, r.notes.map((n) => row(`n${n.noteId}`, n.excerpt, () => land(n.verseId)))));
    return out;
  }

  return (
    <div
      className="zvo-palette-scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="zvo-palette qw-chrome-search" role="dialog" aria-modal="true" aria-label={mode === 'goTo' ? 'Go to a reference' : 'Search'} onKeyDown={onDialogKey}>
        <div className="zvo-palette-search">
          <Icon name="search" />
          <input
            ref={input}
            className="zvo-palette-input qw-chrome-search-field"
            role="combobox"
            aria-label={fieldName}
            aria-autocomplete="none"
            aria-expanded={hasOptions}
            aria-controls="qw-chrome-search-list"
            aria-describedby={body.state === 'results' && result?.reference?.status === 'invalid' ? 'qw-chrome-search-invalid' : undefined}
            aria-activedescendant={active >= 0 ? `qw-chrome-search-opt-${active}` : undefined}
            placeholder={`${fieldName}…`}
            autoComplete="off"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            enterKeyHint={mode === 'goTo' ? 'go' : 'search'}
            value={words}
            onChange={(e) => change(e.target.value)}
            onKeyDown={onKey}
          />
          {words !== '' && (
            <button
              type="button"
              className="zvo-btn zvo-btn-ghost qw-chrome-search-clear"
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => {
                change('');
                input.current?.focus();
              }}
            >
              Clear
            </button>
          )}
          <button type="button" className="zvo-iconbtn zvo-palette-close" aria-label={mode === 'goTo' ? 'Close Go to' : 'Close search'} title="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </div>
        <div
          ref={list}
          id="qw-chrome-search-list"
          className="zvo-palette-list"
          role={hasOptions ? 'listbox' : 'status'}
          aria-label="Search results"
          data-study-state={body.state}
          tabIndex={-1}
          onTouchMove={() => input.current?.blur()}
        >
          {body.content}
        </div>
      </div>
    </div>
  );
}
