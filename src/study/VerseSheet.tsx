// The verse sheet: everything about one verse in one modal dialog.
import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import type { Bookmark, Footnote, Highlight, OstraneApi, TopicHit, VerseId } from '../client';
import { Icon } from '../chrome/Icon';
import { restoreHighlightArgs, useOfferUndo } from '../shared/app-state';
import { joinPassageText } from '../reader/copy';
import { bookmarkGroupSeam, removeBookmarkWithUndo } from './bookmarks';
import { HighlightPalette } from './HighlightPalette';
import { reasonOf } from './reason';
import type { StudySource } from './source';
import { Unavailable } from './Unavailable';
import { UnsavedNote } from './UnsavedNote';
import { VerseNotes } from './VerseNotes';

export const VERSE_SHEET_SECTIONS = [
  ['Highlight', 'highlight'],
  ['Note', 'note'],
  ['Bookmark', 'bookmark'],
  ['Copy', 'copy'],
  ['Open in window', 'window'],
  ['Footnotes', 'footnotes'],
  ['Topics', 'topics'],
] as const;
export const TOPICS_SHOWN = 5;

/** A slot the sheet fills with its may-I-close-now function. */
export interface CloseGuard {
  current: (() => boolean) | null;
}

export interface VerseSheetProps {
  verseId: VerseId;
  source: StudySource;
  /** Bookmarks are read and written through the client directly. */
  client: Partial<OstraneApi>;
  onClose: () => void;
  compose?: boolean;
  at?: 'note';
  onNoteChanged?: () => void;
  onColorUsed?: (key: string) => void;
  onCopy?: () => void;
  onShare?: () => void;
  onShareImage?: () => void;
  onOpenWindow?: () => void;
  onOpenTopic?: (topicId: number) => void;
  closeGuard?: CloseGuard;
  coarse?: boolean;
}

type Read<T> = { state: 'loading' } | { state: 'ok'; value: T } | { state: 'failed'; reason: string };

export function VerseSheet(props: VerseSheetProps) {
  const { verseId, source, client, onClose, compose = false, at, closeGuard, coarse = false } = props;
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  const noteSection = useRef<HTMLElement>(null);
  const [dirty, setDirty] = useState(false);
  const [asking, setAsking] = useState(false);
  const dirtyRef = useRef(false);
  dirtyRef.current = dirty;

  const tryClose = useCallback(() => {
    if (dirtyRef.current) {
      setAsking(true);
      return false;
    }
    onClose();
    return true;
  }, [onClose]);
  useEffect(() => {
    if (closeGuard === undefined) return;
    closeGuard.current = () => {
      if (!dirtyRef.current) return true;
      setAsking(true);
      return false;
    };
    return () => {
      closeGuard.current = null;
    };
  }, [closeGuard]);
  const onDirty = useCallback((d: boolean) => {
    setDirty(d);
    if (!d) setAsking(false);
  }, []);

  useLayoutEffect(() => {
    const el = dialog.current;
    if (el !== null && !el.contains(document.activeElement)) el.focus({ preventScroll: true });
    if (at === 'note') noteSection.current?.scrollIntoView?.({ block: 'start' });
  }, [at]);

  // An on-screen keyboard that moves or shortens what is visible: the sheet fits what is left.
  useEffect(() => {
    const vv = window.visualViewport;
    const el = dialog.current;
    if (vv === null || vv === undefined || el === null) return;
    const clear = () => {
      el.style.removeProperty('--qw-chrome-viewport-top');
      el.style.removeProperty('--qw-chrome-viewport-height');
      el.removeAttribute('data-viewport-moved');
    };
    const check = () => {
      const moved = vv.offsetTop > 0 || (Math.abs(vv.scale - 1) <= 0.01 && window.innerHeight - vv.height > 80);
      if (!moved) {
        clear();
        return;
      }
      el.style.setProperty('--qw-chrome-viewport-top', `${Math.round(vv.offsetTop)}px`);
      el.style.setProperty('--qw-chrome-viewport-height', `${Math.round(vv.height)}px`);
      el.setAttribute('data-viewport-moved', 'true');
      const focused = document.activeElement;
      if (focused instanceof HTMLElement && el.contains(focused)) focused.scrollIntoView?.({ block: 'nearest' });
    };
    check();
    vv.addEventListener('resize', check);
    vv.addEventListener('scroll', check);
    return () => {
      vv.removeEventListener('resize', check);
      vv.removeEventListener('scroll', check);
      clear();
    };
  }, []);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    tryClose();
  };
  const onScrimDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.target === e.currentTarget) tryClose();
  };

  // The title and the words, read when the sheet opens on a verse and dropped when it closes.
  const [title, setTitle] = useState<string | null>(null);
  const [words, setWords] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setTitle(null);
    setWords(null);
    source.reference?.(verseId).then(
      (r) => live && setTitle(r !== null && r !== '' ? r : null),
      () => undefined,
    );
    source.passage?.({ startVerseId: verseId, endVerseId: verseId }).then(
      (p) => {
        if (!live) return;
        try {
          setWords(joinPassageText(p.verses));
        } catch {
          setWords(null);
        }
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [source, verseId]);

  const section = (key: (typeof VERSE_SHEET_SECTIONS)[number][1], body: ReactNode, ref?: React.Ref<HTMLElement>) => {
    const name = VERSE_SHEET_SECTIONS.find((s) => s[1] === key)![0];
    return (
      <section key={key} ref={ref} role="group" aria-label={name} data-verse-section={key} className="qw-chrome-verse-section">
        <h3 className="zvo-settings-group-title">{name}</h3>
        {body}
      </section>
    );
  };
  const showWindow = props.onOpenWindow !== undefined || !coarse;

  return (
    <div className="zvo-scrim" onMouseDown={onScrimDown}>
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-label="About this verse"
        tabIndex={-1}
        className="zvo-modal zvo-modal-sheet qw-chrome-verse-sheet"
        onKeyDown={onKeyDown}
      >
        <header className="zvo-modal-head">
          <h2 id={titleId} className="zvo-modal-title">
            {title ?? 'This verse'}
          </h2>
          <button type="button" className="zvo-iconbtn zvo-modal-close" aria-label="Close" title="Close" onClick={tryClose}>
            <Icon name="close" />
          </button>
          {asking && <UnsavedNote within={dialog.current} onKeep={() => setAsking(false)} onDiscard={onClose} />}
          {words !== null && words !== '' && <VerseQuote key={verseId} text={words} />}
        </header>
        <div className="qw-chrome-verse-sections">
          {section('highlight', <HighlightSection verseId={verseId} source={source} onColorUsed={props.onColorUsed} />)}
          {section(
            'note',
            <VerseNotes key={verseId} verseId={verseId} source={source} compose={compose} onChanged={props.onNoteChanged} onDirty={onDirty} />,
            noteSection,
          )}
          {section('bookmark', <BookmarkSection verseId={verseId} client={client} />)}
          {section(
            'copy',
            <div className="qw-chrome-sheet-row">
              {props.onCopy !== undefined ? (
                <button type="button" className="zvo-btn" onClick={props.onCopy}>
                  Copy with reference
                </button>
              ) : (
                <Unavailable what="Copy with reference" />
              )}
              {props.onShare !== undefined ? (
                <button type="button" className="zvo-btn" onClick={props.onShare}>
                  Share…
                </button>
              ) : (
                <Unavailable what="Sharing" />
              )}
              {props.onShareImage !== undefined && (
                <button type="button" className="zvo-btn" onClick={props.onShareImage}>
                  Share as image…
                </button>
              )}
            </div>,
          )}
          {showWindow &&
            section(
              'window',
              props.onOpenWindow !== undefined ? (
                <button type="button" className="zvo-btn" onClick={props.onOpenWindow}>
                  Open in a window
                </button>
              ) : (
                <Unavailable what="Opening a passage window" />
              ),
            )}
          {section('footnotes', <FootnotesSection verseId={verseId} source={source} />)}
          {section('topics', <TopicsSection verseId={verseId} source={source} onOpenTopic={props.onOpenTopic} />)}
        </div>
      </div>
    </div>
  );
}

/** The verse's words, clamped to three lines with a toggle when they run over. */
function VerseQuote({ text }: { text: string }) {
  const id = useId();
  const para = useRef<HTMLParagraphElement>(null);
  const [clamped, setClamped] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const measure = useCallback(() => {
    const el = para.current;
    if (el !== null) setClamped(el.scrollHeight - el.clientHeight > 1);
  }, []);
  useLayoutEffect(measure);
  useEffect(() => {
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [measure]);
  return (
    <div className="qw-chrome-verse-quote" data-expanded={expanded ? 'true' : undefined}>
      <p ref={para} id={id} className="qw-chrome-verse-quote-text">
        {text}
      </p>
      {(clamped || expanded) && (
        <button type="button" className="zvo-link qw-chrome-verse-quote-more" aria-expanded={expanded} aria-controls={id} onClick={() => setExpanded((x) => !x)}>
          {expanded ? 'Show less' : 'Show full verse'}
        </button>
      )}
    </div>
  );
}

function HighlightSection({ verseId, source, onColorUsed }: { verseId: VerseId; source: StudySource; onColorUsed?: (key: string) => void }) {
  const offerUndo = useOfferUndo();
  const [mark, setMark] = useState<Highlight | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [outcome, setOutcome] = useState('');
  const live = useRef(verseId);
  live.current = verseId;
  useEffect(() => {
    setMark(null);
    setProblem(null);
    setOutcome('');
    if (source.listHighlights === undefined) return;
    let on = true;
    source.listHighlights({ startVerseId: verseId, endVerseId: verseId }).then(
      (list) => on && setMark(list[0] ?? null),
      (e: unknown) => on && setProblem(`This verse’s highlight could not be read. ${reasonOf(e)}`),
    );
    return () => {
      on = false;
    };
  }, [source, verseId]);
  const set = source.setHighlight;
  const clear = source.clearHighlight;
  if (set === undefined) return <Unavailable what="Highlighting" />;
  const pick = async (key: string) => {
    const v = verseId;
    setProblem(null);
    setOutcome('');
    try {
      const answered = await set({ startVerseId: v, endVerseId: v, startOffset: null, endOffset: null, color: key });
      if (live.current !== v) return;
      setMark(answered[0] ?? null);
      if (answered.length > 0) onColorUsed?.(key);
      setOutcome(answered.length === 0 ? 'Nothing was marked.' : 'Highlight saved.');
    } catch (e) {
      if (live.current === v) setProblem(`The highlight could not be saved. ${reasonOf(e)}`);
    }
  };
  const remove = async () => {
    if (clear === undefined) return;
    const v = verseId;
    const kept = mark;
    setProblem(null);
    setOutcome('');
    try {
      const count = await clear({ startVerseId: v, endVerseId: v });
      if (live.current !== v) return;
      setMark(null);
      setOutcome(count === 0 ? 'There was no highlight to remove.' : 'Highlight removed.');
      if (count > 0 && kept !== null && offerUndo !== null) {
        offerUndo({
          done: 'Highlight removed.',
          undo: () =>
            set(restoreHighlightArgs(kept)).then((answered) => {
              if (live.current !== v) return;
              setMark(answered[0] ?? null);
              setOutcome('');
            }),
          restored: 'Highlight restored.',
          failed: 'The highlight could not be put back.',
        });
      }
    } catch (e) {
      if (live.current === v) setProblem(`The highlight could not be removed. ${reasonOf(e)}`);
    }
  };
  return (
    <>
      <div className="qw-chrome-sheet-row">
        <HighlightPalette current={mark?.color ?? null} onPick={(k) => void pick(k)} onClear={() => void remove()} offerClear={mark !== null && clear !== undefined} />
        <p className="qw-chrome-sheet-status" role="status">
          {outcome}
        </p>
      </div>
      {mark?.stale === true && (
        <p className="qw-chrome-sheet-status">The text under this mark has changed since it was made, so it may no longer sit on the words that were chosen.</p>
      )}
      {problem !== null && (
        <p className="qw-chrome-highlight-problem" role="alert">
          {problem}
        </p>
      )}
    </>
  );
}

function BookmarkSection({ verseId, client }: { verseId: VerseId; client: Partial<OstraneApi> }) {
  const offerUndo = useOfferUndo();
  const [read, setRead] = useState<Read<Bookmark | null>>({ state: 'loading' });
  const [status, setStatus] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const live = useRef(verseId);
  live.current = verseId;
  const list = client.listBookmarks;
  const setB = client.setBookmark;
  useEffect(() => {
    setRead({ state: 'loading' });
    setStatus('');
    setProblem(null);
    if (list === undefined) return;
    let on = true;
    list.call(client).then(
      (all) => on && setRead({ state: 'ok', value: all.find((b) => b.verseId === verseId && !b.deleted) ?? null }),
      (e: unknown) => on && setRead({ state: 'failed', reason: reasonOf(e) }),
    );
    return () => {
      on = false;
    };
  }, [client, list, verseId]);
  if (list === undefined || setB === undefined) return <Unavailable what="Bookmarking" />;
  if (read.state === 'failed') return <p role="alert" className="qw-chrome-sheet-status">{`Your bookmarks could not be read. ${read.reason}`}</p>;
  if (read.state === 'loading') return <p className="qw-chrome-sheet-status">Loading…</p>;
  const current = read.value;
  const on = current !== null;
  const press = async () => {
    const v = verseId;
    setProblem(null);
    setStatus('');
    if (on) {
      const removed = current;
      const result = await removeBookmarkWithUndo(bookmarkGroupSeam(client), removed);
      if (live.current !== v) return;
      if (result.state === 'refused') {
        setProblem(`The bookmark could not be saved. ${result.reason}`);
        return;
      }
      setRead({ state: 'ok', value: null });
      setStatus('Bookmark removed.');
      if (result.undo !== null && offerUndo !== null) {
        const undo = result.undo;
        offerUndo({
          done: 'Bookmark removed.',
          undo: () =>
            undo().then((made) => {
              if (live.current === v) setRead({ state: 'ok', value: made });
            }),
          restored: 'Bookmark restored.',
          failed: 'The bookmark could not be put back.',
        });
      }
      return;
    }
    try {
      const made = await setB.call(client, { verseId: v, label: '', on: true });
      if (live.current !== v) return;
      setRead({ state: 'ok', value: made });
      setStatus(made === null ? 'Bookmark removed.' : 'Bookmarked.');
    } catch (e) {
      if (live.current === v) setProblem(`The bookmark could not be saved. ${reasonOf(e)}`);
    }
  };
  return (
    <>
      <div className="qw-chrome-sheet-row">
        <button type="button" className="zvo-btn" aria-pressed={on} aria-label={on ? 'Bookmark' : undefined} onClick={() => void press()}>
          {on ? 'Bookmarked ✓' : 'Bookmark'}
        </button>
        <p className="qw-chrome-sheet-status" role="status">
          {status}
        </p>
      </div>
      {problem !== null && <p role="alert">{problem}</p>}
    </>
  );
}

function FootnotesSection({ verseId, source }: { verseId: VerseId; source: StudySource }) {
  const [notes, setNotes] = useState<Footnote[] | null>(null);
  useEffect(() => {
    setNotes(null);
    if (source.footnotes === undefined) return;
    let on = true;
    source.footnotes(verseId).then(
      (list) => on && setNotes(list),
      () => on && setNotes([]),
    );
    return () => {
      on = false;
    };
  }, [source, verseId]);
  if (source.footnotes === undefined) return <Unavailable what="Footnotes here" />;
  if (notes === null) return <p className="qw-chrome-sheet-status">Loading…</p>;
  if (notes.length === 0) return <p className="qw-chrome-sheet-status">No footnotes on this verse.</p>;
  return (
    <ul className="qw-chrome-verse-footnotes">
      {notes.map((f) => (
        <li key={f.id}>
          <span className="qw-chrome-fn-letter">{f.letter}</span>{' '}
          {f.runs.map((r, i) =>
            r.kind === 'italic' ? (
              <em key={i}>{r.value}</em>
            ) : r.kind === 'ref' ? (
              <span key={i} className="qw-chrome-fn-ref">
                {r.value.label}
              </span>
            ) : (
              <span key={i}>{typeof r.value === 'string' ? r.value : ''}</span>
            ),
          )}
        </li>
      ))}
    </ul>
  );
}

function TopicsSection({ verseId, source, onOpenTopic }: { verseId: VerseId; source: StudySource; onOpenTopic?: (id: number) => void }) {
  const [topics, setTopics] = useState<TopicHit[] | null>(null);
  const [all, setAll] = useState(false);
  const list = useRef<HTMLUListElement>(null);
  const moreFocus = useRef(false);
  useLayoutEffect(() => {
    if (!all || !moreFocus.current) return;
    moreFocus.current = false;
    // The pressed button is gone: focus stays in the dialog, on the first topic it revealed.
    const first = list.current?.children[TOPICS_SHOWN]?.querySelector<HTMLElement>('button');
    (first ?? list.current?.closest<HTMLElement>('[role="dialog"]'))?.focus({ preventScroll: true });
  }, [all]);
  useEffect(() => {
    setTopics(null);
    setAll(false);
    if (source.topicsForVerse === undefined) return;
    let on = true;
    source.topicsForVerse(verseId).then(
      (list) => on && setTopics(list),
      () => on && setTopics([]),
    );
    return () => {
      on = false;
    };
  }, [source, verseId]);
  if (source.topicsForVerse === undefined) return <Unavailable what="Topics" />;
  if (topics === null) return <p className="qw-chrome-sheet-status">Loading…</p>;
  if (topics.length === 0) return <p className="qw-chrome-sheet-status">No topics cite this verse.</p>;
  const shown = all ? topics : topics.slice(0, TOPICS_SHOWN);
  return (
    <>
      <ul ref={list} className="qw-chrome-verse-topics">
        {shown.map((t) => (
          <li key={t.topicId}>
            {onOpenTopic !== undefined ? (
              <button type="button" className="zvo-link qw-chrome-topic-link" onClick={() => onOpenTopic(t.topicId)}>
                {t.path}
              </button>
            ) : (
              <span>{t.path}</span>
            )}
          </li>
        ))}
      </ul>
      {!all && topics.length > TOPICS_SHOWN && (
        <button
          type="button"
          className="zvo-link"
          onClick={() => {
            moreFocus.current = true;
            setAll(true);
          }}
        >
          Show more topics
        </button>
      )}
    </>
  );
}
