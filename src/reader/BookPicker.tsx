import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { OstraneApi } from '../client/api';
import type { BookSummary, InvalidReason, RecentPassage, VerseId } from '../client/records';
import { reasonSentence } from '../finding/reason';
import { useDialogFocus } from './focus-return';

const bookCache = new WeakMap<object, BookSummary[]>();
const recentCache = new WeakMap<object, RecentPassage[]>();

export type FrontMatterPage = 'preface' | 'aboutBsb';

interface Props {
  client: Pick<OstraneApi, 'getBooks'> & Partial<Pick<OstraneApi, 'listRecentPassages'>>;
  onClose: () => void;
  goTo?: (ref: string) => Promise<unknown> | unknown;
  onFrontMatter?: (page: FrontMatterPage) => void;
  currentVerse: VerseId | null;
}

function messageOf(e: unknown): string {
  if (e !== null && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string') return (e as { message: string }).message;
  return String(e);
}

/** What the typed chapter and verse say: an error sentence, or the reference to go to. */
export function typedPath(book: BookSummary, chapter: string, verse: string): { error: string } | { ref: string } {
  const c = chapter.trim();
  if (!/^\d+$/.test(c) || Number(c) < 1) return { error: 'Enter a chapter number.' };
  if (Number(c) > book.chapters) return { error: `${book.name} has ${book.chapters} chapters.` };
  const v = verse.trim();
  if (v !== '' && (!/^\d+$/.test(v) || Number(v) < 1)) return { error: 'Enter a verse number, or leave it blank for the whole chapter.' };
  return { ref: `${book.refName} ${Number(c)}${v === '' ? '' : `:${Number(v)}`}` };
}

export function BookPicker({ client, onClose, goTo, onFrontMatter, currentVerse }: Props) {
  const [books, setBooks] = useState<BookSummary[] | null>(() => bookCache.get(client) ?? null);
  const [recent, setRecent] = useState<RecentPassage[] | null>(() => recentCache.get(client) ?? null);
  const [error, setError] = useState<string | null>(null);
  const [said, setSaid] = useState<string | null>(null);
  const [chosen, setChosen] = useState<BookSummary | null>(null);
  const [chapter, setChapter] = useState('');
  const [verse, setVerse] = useState('');
  const [collapsed, setCollapsed] = useState<{ ot: boolean; nt: boolean }>({ ot: false, nt: false });
  const dialog = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog);

  useEffect(() => {
    let live = true;
    if (!bookCache.has(client)) {
      client.getBooks().then(
        (list) => {
          bookCache.set(client, list);
          if (live) setBooks(list);
        },
        (e: unknown) => live && setError(messageOf(e)),
      );
    }
    client.listRecentPassages?.().then(
      (list) => {
        recentCache.set(client, list);
        if (live) setRecent(list);
      },
      () => live && setRecent(null),
    );
    return () => {
      live = false;
    };
  }, [client]);

  const here = books?.find((b) => currentVerse !== null && b.firstVerseId <= currentVerse && currentVerse <= b.lastVerseId) ?? null;
  const hereChapter = currentVerse !== null ? Math.floor(currentVerse / 1000) % 1000 : null;
  const marked = chosen ? (chapter.trim() !== '' ? Number(chapter) : here?.id === chosen.id ? hereChapter : null) : null;

  useLayoutEffect(() => {
    if (!chosen) return;
    grid.current?.querySelector('[aria-current="true"]')?.scrollIntoView?.({ block: 'center' });
    // Only when a book is chosen; typing keeps the grid where it is.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [chosen]);

  const goToRef = async (ref: string) => {
    if (!goTo) {
      setSaid('This build has no reading surface to navigate, so the picker cannot go anywhere.');
      return;
    }
    try {
      const result = (await goTo(ref)) as { status?: string; value?: { reason?: InvalidReason } } | undefined | null;
      if (result && typeof result === 'object' && typeof result.status === 'string' && result.status !== 'exact') {
        if (result.status === 'ambiguous') setSaid(`“${ref}” matched more than one place, so nothing moved.`);
        else setSaid(`“${ref}” could not be opened: ${result.value?.reason ? reasonSentence(result.value.reason) : 'no place matched'}`);
        return;
      }
      onClose();
    } catch (e) {
      setSaid(`“${ref}” could not be opened: ${messageOf(e)}`);
    }
  };

  const submitTyped = () => {
    if (!chosen) return;
    const t = typedPath(chosen, chapter, verse);
    if ('error' in t) setSaid(t.error);
    else void goToRef(t.ref);
  };

  const choose = (b: BookSummary | null) => {
    setChosen(b);
    setChapter('');
    setVerse('');
    setSaid(null);
    dialog.current?.focus({ preventScroll: true });
  };

  const ordered = books ? [...books].sort((a, b) => a.id - b.id) : [];
  const section = (t: 'ot' | 'nt', heading: string) => {
    const list = ordered.filter((b) => b.testament === t);
    if (list.length === 0) return null;
    const open = !collapsed[t];
    return (
      <section key={t}>
        <button type="button" className="qw-chrome-picker-section" aria-expanded={open} onClick={() => setCollapsed((c) => ({ ...c, [t]: !c[t] }))}>
          {`${heading} ${open ? '⌃' : '⌄'}`}
        </button>
        {open ? (
          <div className="qw-chrome-picker-grid">
            {list.map((b) => (
              <button
                type="button"
                key={b.id}
                className="qw-chrome-picker-chip"
                aria-label={b.name}
                aria-current={here?.id === b.id ? 'true' : undefined}
                onClick={() => choose(b)}
              >
                {b.abbrev}
              </button>
            ))}
          </div>
        ) : null}
      </section>
    );
  };

  return (
    <div className="zvo-scrim" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={dialog}
        className="zvo-modal zvo-modal-sheet qw-chrome-picker"
        role="dialog"
        aria-modal="true"
        aria-label="Books and chapters"
        tabIndex={-1}
        onKeyDown={(e) => {
          if (e.key !== 'Escape') return;
          e.stopPropagation();
          e.preventDefault();
          if (chosen) choose(null);
          else onClose();
        }}
      >
        <div className="qw-chrome-picker-bar">
          {chosen ? (
            <button type="button" className="qw-chrome-picker-round" aria-label="Back to all books" onClick={() => choose(null)}>
              ‹
            </button>
          ) : null}
          <h2 className="zvo-modal-title qw-chrome-picker-title">Books &amp; Chapters</h2>
          <button type="button" className="zvo-iconbtn zvo-modal-close" aria-label="Close" title="Close" onClick={onClose}>
            ×
          </button>
        </div>
        <div className="qw-chrome-picker-head">
          <span className="qw-chrome-picker-book">{chosen ? chosen.name : 'Pick a book'}</span>
          {chosen ? (
            <div className="qw-chrome-picker-fields">
              <label className="qw-chrome-picker-field">
                Go to chapter
                <input
                  inputMode="numeric"
                  enterKeyHint="go"
                  value={chapter}
                  onChange={(e) => setChapter(e.target.value)}
                  onKeyDown={(e) => e.key === 'Enter' && submitTyped()}
                />
              </label>
              <label className="qw-chrome-picker-field">
                Verse
                <input
                  inputMode="numeric"
                  enterKeyHint="go"
                  aria-label="Go to verse"
                  value={verse}
                  onChange={(e) => setVerse(e.target.value)}
                  onKeyDown={(e) => e.key === 'Enter' && submitTyped()}
                />
              </label>
            </div>
          ) : null}
        </div>
        {said !== null ? <p className="zvo-empty" role="alert">{said}</p> : null}
        {error !== null ? (
          <p className="zvo-empty">{error}</p>
        ) : books === null ? (
          <p className="zvo-empty">Loading books…</p>
        ) : books.length === 0 ? (
          <p className="zvo-empty">This edition lists no books.</p>
        ) : chosen ? (
          <div className="qw-chrome-picker-grid" role="group" aria-label={`Chapters in ${chosen.name}`} ref={grid}>
            {Array.from({ length: chosen.chapters }, (_, i) => i + 1).map((n) => (
              <button
                type="button"
                key={n}
                className="qw-chrome-picker-chip"
                aria-current={marked === n ? 'true' : undefined}
                onClick={() => void goToRef(`${chosen.refName} ${n}`)}
              >
                {n}
              </button>
            ))}
          </div>
        ) : (
          <div className="qw-chrome-picker-books">
            {recent && recent.length > 0 ? (
              <div role="group" aria-label="Recent">
                <h3 className="qw-chrome-picker-recent-title">Recent</h3>
                <div className="qw-chrome-picker-recent">
                  {recent.map((r) => (
                    <button type="button" key={r.verseId} className="qw-chrome-picker-chip" onClick={() => void goToRef(r.reference)}>
                      {r.reference}
                    </button>
                  ))}
                </div>
              </div>
            ) : null}
            {onFrontMatter ? (
              <nav className="qw-chrome-picker-front" aria-label="Front matter">
                <button type="button" className="zvo-link" onClick={() => { onClose(); onFrontMatter('preface'); }}>
                  Preface
                </button>
                {' · '}
                <button type="button" className="zvo-link" onClick={() => { onClose(); onFrontMatter('aboutBsb'); }}>
                  About the Berean Standard Bible
                </button>
              </nav>
            ) : null}
            {section('ot', 'Old Testament')}
            {section('nt', 'New Testament')}
          </div>
        )}
      </div>
    </div>
  );
}
