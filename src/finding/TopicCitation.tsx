// One citation on a topic's page: its links into the text and its verses, read in place.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import type { TopicEntry, VerseId } from '../client/records';
import type { StudySource } from '../study/source';
import { linkNames, linkSegments } from './topic-index';

export const READ_ALL_REACH_PX = 800;

/** Whether the row is within reach of the visible part of the page; every row is where that cannot be watched. */
function useNear(row: { current: HTMLElement | null }, watching: boolean): boolean {
  const [near, setNear] = useState(typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    const el = row.current;
    if (!watching || el === null || typeof IntersectionObserver === 'undefined') return;
    const root = el.closest('.qw-chrome-topic-index');
    const seen = new IntersectionObserver((entries) => setNear(entries.some((e) => e.isIntersecting)), {
      root: root instanceof HTMLElement && root.scrollHeight > root.clientHeight ? root : null,
      rootMargin: `${READ_ALL_REACH_PX}px 0px`,
    });
    seen.observe(el);
    return () => seen.disconnect();
  }, [row, watching]);
  return near;
}

type PassageState = { state: 'loading' } | { state: 'refused' } | { state: 'ok'; parts: { label: string; text: string }[] };

export function Citation({
  entry,
  keyName,
  source,
  open,
  readAll,
  visited,
  followed,
  onToggle,
  onFollow,
}: {
  entry: TopicEntry;
  keyName: string;
  source: StudySource;
  open: boolean;
  readAll: boolean;
  visited: boolean;
  followed: boolean;
  onToggle: () => void;
  onFollow: (verseId: VerseId, el: HTMLElement) => void;
}) {
  const segments = linkSegments(entry);
  const names = linkNames(segments);
  const canRead = source.passage !== undefined && entry.targets.length > 0;
  const row = useRef<HTMLLIElement>(null);
  const near = useNear(row, readAll && canRead);
  const showing = canRead && (open || (readAll && near));
  const [text, setText] = useState<PassageState | null>(null);
  // Verses let go far from view under Read all keep their room until new text comes, so the page stays still.
  const textBox = useRef<HTMLDivElement>(null);
  const [hold, setHold] = useState<number | null>(null);
  const lastHeight = useRef(0);
  useLayoutEffect(() => {
    // Noted while shown, since the text is gone by the time it is let go.
    if (textBox.current !== null && text?.state === 'ok') lastHeight.current = textBox.current.offsetHeight;
  });
  useEffect(() => {
    if (!readAll) setHold(null);
  }, [readAll]);
  useEffect(() => {
    if (text !== null && text.state !== 'loading') setHold(null);
  }, [text]);
  // The fresh answer on return brings equal entries as new objects; reading again would empty the
  // open verses for a moment and move everything below them after the place's hold has ended.
  const targetsKey = JSON.stringify(entry.targets.map((t) => [t.startVerseId, t.endVerseId, t.label]));
  const targets = useRef(entry.targets);
  targets.current = entry.targets;
  useEffect(() => {
    if (!showing || source.passage === undefined) {
      if (readAll && lastHeight.current > 0) setHold(lastHeight.current);
      setText(null);
      return;
    }
    let live = true;
    setText({ state: 'loading' });
    const read = source.passage;
    const asked = targets.current;
    Promise.all(asked.map((t) => read({ startVerseId: t.startVerseId, endVerseId: t.endVerseId }))).then(
      (passages) => {
        if (!live) return;
        const parts = passages.flatMap((p, i) =>
          p == null ? [] : [{ label: asked[i]!.label, text: p.verses.filter((v) => !v.omitted).map((v) => v.text).join(' ') }],
        );
        setText(parts.length === 0 ? { state: 'refused' } : { state: 'ok', parts });
      },
      () => live && setText({ state: 'refused' }),
    );
    return () => {
      live = false;
    };
  }, [showing, source, targetsKey]);
  const single = entry.targets.length === 1 && entry.targets[0]!.startVerseId === entry.targets[0]!.endVerseId;
  const what = single ? 'verse' : 'passage';
  return (
    <li ref={row} className="qw-topicsw-item" data-topic-key={keyName} data-followed={followed ? 'true' : undefined} data-visited={visited ? 'true' : undefined}>
      <span className="qw-topicsw-citecell">
        <span className="qw-topicsw-cite">
          {segments.map((s, i) =>
            s.kind === 'text' ? (
              <span key={i}>{s.text}</span>
            ) : (
              <button
                key={i}
                type="button"
                className="zvo-link qw-topicsw-link"
                {...(names[i] == null ? {} : { 'aria-label': names[i] })}
                onClick={() => row.current !== null && onFollow(s.target.startVerseId, row.current)}
              >
                {s.text}
              </button>
            ),
          )}
        </span>
        {visited && (
          <span className="qw-topicsw-visited" role="img" aria-label="Visited">
            ✓
          </span>
        )}
        {canRead && !readAll && (
          <button type="button" className="zvo-btn zvo-btn-ghost qw-topicsw-peek" aria-expanded={open} aria-label={`${open ? 'Hide' : 'Show'} the verse text of ${entry.refText}`} onClick={onToggle}>
            <span className="qw-topicsw-peek-caret" aria-hidden="true">
              {open ? '▾' : '▸'}
            </span>
            {` ${open ? 'Hide' : 'Read'} ${what}`}
          </button>
        )}
      </span>
      {!(showing && text !== null) && hold !== null && (
        <div className="qw-topicsw-peek-text" data-hold="true" aria-hidden="true" style={{ '--qw-topic-hold': `${hold}px` } as CSSProperties} />
      )}
      {showing && text !== null && (
        <div
          ref={textBox}
          className="qw-topicsw-peek-text"
          {...(hold === null ? {} : { 'data-hold': 'true', style: { '--qw-topic-hold': `${hold}px` } as CSSProperties })}
        >
          {text.state === 'loading' ? (
            <p>Loading…</p>
          ) : text.state === 'refused' ? (
            <p className="qw-chrome-study-refused">The verse text could not be read.</p>
          ) : text.parts.length === 1 ? (
            <p>{text.parts[0]!.text}</p>
          ) : (
            text.parts.map((p, i) => (
              <p key={i} className="qw-topicsw-peek-range">
                <span className="qw-topicsw-peek-num">{p.label}</span> {p.text}
              </p>
            ))
          )}
        </div>
      )}
    </li>
  );
}
