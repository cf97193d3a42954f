// The topical index wherever it is shown: a search field, the A–Z strip with its roots, and a
// topic's page with every citation linked into the text and readable in place.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { radioTabIndex, useRadioGroup } from '../chrome/radio-group';
import type { Topic, TopicHit, TopicLetter, TopicSection, VerseId } from '../client/records';
import { useBackLayer } from '../shared/back-layers';
import type { StudySource } from '../study/source';
import { Unavailable } from '../study/Unavailable';
import { errorMessage } from './errors';
import { Citation } from './TopicCitation';
import { rankTopicHits } from './topic-index';
import { chooseLetter, chosenLetter, emptyMemory, pageSections, type TopicMemory, type TopicOrigin } from './topics-memory';
import { markVisited, visitedId, visitedIds, watchVisited, type TopicPlace } from './topics-session';

export const SEARCH_LIMIT = 60;
export const FOLLOWED_MARK_MS = 2200;
export const SCROLL_NOTE_MS = 250;
export const HOLD_MS = 1500;

/** The nearest scrolling element around the panel. */
function outerScroller(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p !== null; p = p.parentElement) {
    const y = getComputedStyle(p).overflowY;
    if ((y === 'auto' || y === 'scroll') && p.scrollHeight > p.clientHeight) return p;
  }
  return document.scrollingElement instanceof HTMLElement ? document.scrollingElement : null;
}

export interface TopicsPanelProps {
  source: StudySource;
  onOpenVerse: (verseId: VerseId) => void;
  onFollow?: (key: string, verseId: VerseId) => void;
  initialTopicId?: number;
  title?: boolean;
  memory?: TopicMemory;
  phone?: boolean;
  origin?: TopicOrigin;
}

export function TopicsPanel({ source, onOpenVerse, onFollow, initialTopicId, title = false, memory, phone = false, origin }: TopicsPanelProps) {
  const own = useRef<TopicMemory | null>(null);
  if (memory === undefined && own.current === null) own.current = emptyMemory();
  const m = memory ?? own.current!;
  // A named topic starts clean.
  const started = useRef(false);
  if (!started.current) {
    started.current = true;
    if (initialTopicId !== undefined) Object.assign(m, { topicId: initialTopicId, trail: [], query: '', pages: [], place: null, peeks: [], readAll: null });
  }
  const [topicId, setTopicId] = useState<number | null>(m.topicId);
  const [trail, setTrail] = useState<number[]>(m.trail);
  const [query, setQuery] = useState(m.query);
  const [peeks, setPeeks] = useState<string[]>(m.peeks);
  const [readAll, setReadAll] = useState<number | null>(m.readAll);
  // Held with the words they answer: only the answer for the current words is shown.
  const [answer, setAnswer] = useState<{ term: string; hits: TopicHit[] } | null>(m.shown?.hits == null ? null : { term: m.query.trim(), hits: m.shown.hits });
  const [topic, setTopic] = useState<Topic | null>(m.shown?.topic != null && m.shown.topic.id === m.topicId ? m.shown.topic : null);
  const [sections, setSections] = useState<TopicSection[] | null>(m.shown?.topic?.id === m.topicId ? (m.shown?.sections ?? null) : null);
  const [letters, setLetters] = useState<TopicLetter[] | null>(null);
  const [letter, setLetter] = useState<string | null>(null);
  const [roots, setRoots] = useState<TopicHit[] | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const [visited, setVisited] = useState<Set<string>>(() => visitedIds(m.visited));
  const [marked, setMarked] = useState<string | null>(null);
  const pendingPlace = useRef<TopicPlace | null>(m.place !== null && m.place.topicId === m.topicId ? m.place : null);
  const scroller = useRef<HTMLDivElement>(null);
  const holding = useRef(false);
  const searchSeq = useRef(0);
  const topicSeq = useRef(0);
  const onLettersKey = useRadioGroup();

  useEffect(() => watchVisited(() => setVisited(visitedIds(m.visited))), [m]);

  const term = query.trim();
  const hits = answer !== null && answer.term === term ? answer.hits : null;
  // Writes what is shown to the memory.
  useEffect(() => {
    Object.assign(m, { topicId, trail, query, peeks, readAll, shown: { hits, topic, sections } });
    m.changed?.();
  }, [m, topicId, trail, query, peeks, readAll, hits, topic, sections]);

  // Search.
  useEffect(() => {
    const n = ++searchSeq.current;
    if (term === '' || source.searchTopics === undefined) return;
    source.searchTopics(term, SEARCH_LIMIT).then(
      (list) => {
        if (n !== searchSeq.current) return;
        setRefused(null);
        setAnswer({ term, hits: rankTopicHits(list, term) });
      },
      (e: unknown) => n === searchSeq.current && setRefused(errorMessage(e)),
    );
  }, [term, source]);

  // Letters and roots.
  useEffect(() => {
    if (source.topicLetters === undefined) return;
    let live = true;
    source.topicLetters().then(
      (list) => {
        if (!live) return;
        setLetters(list);
        const has = (l: string | null) => l !== null && list.some((x) => x.letter === l);
        setLetter(has(chosenLetter()) ? chosenLetter() : has('A') ? 'A' : (list[0]?.letter ?? null));
      },
      (e: unknown) => live && setRefused(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [source]);
  useEffect(() => {
    if (letter === null || source.topicRoots === undefined) return;
    let live = true;
    setRoots(null);
    source.topicRoots(letter).then(
      (list) => live && setRoots(list),
      (e: unknown) => live && setRefused(errorMessage(e)),
    );
    return () => {
      live = false;
    };
  }, [letter, source]);

  // The open topic.
  useEffect(() => {
    const n = ++topicSeq.current;
    if (topicId === null || source.topic === undefined) return;
    const sectionsRead = source.topicSections === undefined ? Promise.resolve(null) : source.topicSections(topicId);
    Promise.all([source.topic(topicId), sectionsRead]).then(
      ([t, s]) => {
        if (n !== topicSeq.current) return;
        setTopic(t);
        setSections(s);
      },
      (e: unknown) => n === topicSeq.current && setRefused(errorMessage(e)),
    );
  }, [topicId, source]);

  // Coming back to a place: once the page is drawn, the remembered element stands where it stood.
  const shownId = topic?.id ?? null;
  const shownRef = useRef(shownId);
  shownRef.current = shownId;
  // The trail names the page once its heading has gone up out of view.
  const heading = useRef<HTMLHeadingElement>(null);
  const [headingGone, setHeadingGone] = useState(false);
  useEffect(() => {
    setHeadingGone(false);
    const el = heading.current;
    const box = scroller.current;
    if (el === null || box === null || typeof IntersectionObserver === 'undefined') return;
    const seen = new IntersectionObserver((entries) => {
      const last = entries[entries.length - 1];
      if (last !== undefined) setHeadingGone(!last.isIntersecting && last.boundingClientRect.bottom <= (last.rootBounds?.top ?? 0));
    }, { root: box, rootMargin: '-40px 0px 0px 0px' });
    seen.observe(el);
    return () => seen.disconnect();
  }, [shownId]);
  useLayoutEffect(() => {
    const place = pendingPlace.current;
    const box = scroller.current;
    if (place === null || box === null || shownId !== place.topicId) return;
    const el = box.querySelector<HTMLElement>(`[data-topic-key="${CSS.escape(place.citation)}"]`);
    if (el === null) return;
    pendingPlace.current = null;
    const outer = outerScroller(box);
    if (place.scroll.length === 2) {
      box.scrollTop = place.scroll[0]!;
      if (outer !== null) outer.scrollTop = place.scroll[1]!;
    }
    const anchor = () => {
      // The panel scrolls while a topic is open; where it cannot, the main area does.
      for (const sc of [box, outer]) {
        if (sc === null) continue;
        const delta = el.getBoundingClientRect().top - place.top;
        if (Math.abs(delta) < 0.5) break;
        sc.scrollTop += delta;
      }
    };
    anchor();
    if (!place.quiet) {
      setMarked(place.citation);
      setTimeout(() => setMarked((k) => (k === place.citation ? null : k)), FOLLOWED_MARK_MS);
    }
    // Held against verses taking their room, until the reader moves the page or the hold ends.
    holding.current = true;
    const stop = () => {
      holding.current = false;
      observer.disconnect();
      for (const ev of ['wheel', 'touchstart', 'pointerdown', 'keydown']) box.removeEventListener(ev, stop);
    };
    const observer = new ResizeObserver(anchor);
    for (const child of Array.from(box.children)) observer.observe(child);
    for (const ev of ['wheel', 'touchstart', 'pointerdown', 'keydown']) box.addEventListener(ev, stop, { passive: true });
    setTimeout(stop, HOLD_MS);
  });

  // Noting the place a while after the page scrolls, so a reopened page comes back to it.
  useEffect(() => {
    const box = scroller.current;
    if (box === null || topicId === null) return;
    const outer = outerScroller(box);
    let pending: ReturnType<typeof setTimeout> | null = null;
    const note = () => {
      pending = null;
      if (holding.current || shownRef.current !== topicId) return;
      const panelTop = box.getBoundingClientRect().top;
      for (const el of Array.from(box.querySelectorAll<HTMLElement>('[data-topic-key]'))) {
        if (el.getBoundingClientRect().bottom <= panelTop) continue;
        m.place = { ...placeAt(el.dataset.topicKey!, el, topicId), quiet: true };
        m.changed?.();
        return;
      }
    };
    const onScroll = (e: Event) => {
      if (e.target !== box && e.target !== outer && !(outer === document.scrollingElement && e.target === document)) return;
      if (pending === null) pending = setTimeout(note, SCROLL_NOTE_MS);
    };
    document.addEventListener('scroll', onScroll, { capture: true, passive: true });
    return () => {
      document.removeEventListener('scroll', onScroll, { capture: true });
      if (pending !== null) clearTimeout(pending);
    };
  }, [m, topicId]);

  const placeAt = (key: string, el: HTMLElement, tid: number): TopicPlace => ({
    topicId: tid,
    scroll: [scroller.current?.scrollTop ?? 0, scroller.current === null ? 0 : (outerScroller(scroller.current)?.scrollTop ?? 0)],
    citation: key,
    top: el.getBoundingClientRect().top,
  });

  const follow = (key: string, verseId: VerseId, el: HTMLElement) => {
    if (topicId === null) return;
    m.place = placeAt(key, el, topicId);
    if (!m.visited.includes(key)) m.visited = [...m.visited, key];
    markVisited(key);
    m.changed?.();
    onFollow?.(key, verseId);
    onOpenVerse(verseId);
  };

  const openTopic = (id: number) => {
    setRefused(null);
    setTopic(null);
    setSections(null);
    setTopicId(id);
    scroller.current?.scrollTo({ top: 0 });
  };

  const openSub = (id: number, key: string, el: HTMLElement) => {
    if (topicId === null) return;
    m.pages = [...m.pages, { place: placeAt(key, el, topicId), peeks, readAll: readAll === topicId }];
    m.place = null;
    setPeeks([]);
    setReadAll(null);
    setTrail((t) => [...t, topicId]);
    openTopic(id);
  };

  const closeTopic = useCallback(() => {
    setRefused(null);
    setTopicId(null);
    setTopic(null);
    setSections(null);
    setTrail([]);
    setPeeks([]);
    setReadAll(null);
    m.pages = [];
    m.place = null;
  }, [m]);

  const up = useCallback(() => {
    const parent = trail[trail.length - 1];
    if (parent === undefined) {
      closeTopic();
      return;
    }
    const last = m.pages[m.pages.length - 1];
    if (last !== undefined && last.place.topicId === parent) {
      m.pages = m.pages.slice(0, -1);
      setPeeks(last.peeks);
      setReadAll(last.readAll ? parent : null);
      pendingPlace.current = last.place;
      m.place = last.place;
    } else {
      setPeeks([]);
      setReadAll(null);
    }
    setTrail((t) => t.slice(0, -1));
    openTopic(parent);
  }, [trail, m, closeTopic]);

  const atOrigin = origin !== undefined && topicId === initialTopicId && trail.length === 0;
  const popInner = useCallback(() => {
    if (atOrigin) origin!.back();
    else up();
  }, [atOrigin, origin, up]);
  useBackLayer('viewInner', topicId !== null, popInner);

  if (source.topic === undefined)
    return (
      <div className="qw-chrome-topic-index">
        <Unavailable what="The topical index" />
      </div>
    );

  const onType = (text: string) => {
    setQuery(text);
    if (topicId !== null) closeTopic();
  };

  let content: ReactNode;
  if (topicId !== null) content = topicPage();
  else if (term !== '') content = results();
  else if (source.topicLetters === undefined || source.topicRoots === undefined) content = <Unavailable what="Browsing the topical index" />;
  else content = index();

  function results(): ReactNode {
    if (hits === null) return refused === null ? <p className="qw-topicsw-list-title">Loading…</p> : null;
    const n = hits.length;
    const line = n === 0 ? `Nothing matches “${term}”` : n >= SEARCH_LIMIT ? `Showing the first ${n}. More topics may match — add a word to narrow them.` : n === 1 ? '1 result' : `${n} results`;
    return (
      <>
        <p className="qw-topicsw-list-title" role="status">
          {line}
        </p>
        <ul className="qw-topicsw-list">
          {hits.map((h) => (
            <li key={h.topicId}>
              <button type="button" className="zvo-btn zvo-btn-ghost qw-topicsw-item" onClick={() => openTopic(h.topicId)}>
                {h.path}
              </button>
            </li>
          ))}
        </ul>
      </>
    );
  }

  function index(): ReactNode {
    if (letters === null) return <p className="qw-topicsw-list-title">Loading…</p>;
    const anyChecked = letters.some((l) => l.letter === letter);
    return (
      <>
        <div className="qw-topicsw-letters" role="radiogroup" aria-label="Topics A to Z" onKeyDown={onLettersKey}>
          {letters.map((l, i) => (
            <button
              key={l.letter}
              type="button"
              role="radio"
              className="zvo-btn zvo-btn-ghost qw-topicsw-letter"
              aria-checked={l.letter === letter}
              tabIndex={radioTabIndex(l.letter === letter, i, anyChecked)}
              onClick={() => {
                chooseLetter(l.letter);
                setRefused(null);
                setLetter(l.letter);
              }}
            >
              {l.letter}
            </button>
          ))}
        </div>
        {roots === null ? (
          <p className="qw-topicsw-list-title">Loading…</p>
        ) : (
          <ul className="qw-topicsw-list">
            {roots.map((r) => (
              <li key={r.topicId}>
                <button type="button" className="zvo-btn zvo-btn-ghost qw-topicsw-item" onClick={() => openTopic(r.topicId)}>
                  {r.path}
                </button>
              </li>
            ))}
          </ul>
        )}
      </>
    );
  }

  function topicPage(): ReactNode {
    const trailBar = (
      <nav key="trail" className="qw-topicsw-trail" aria-label="Topic trail">
        {atOrigin && (
          <button type="button" className="zvo-btn zvo-btn-ghost" onClick={origin!.back}>
            {`← Back to ${origin!.label}`}
          </button>
        )}
        {phone ? (
          trail.length > 0 ? (
            <button type="button" className="zvo-btn zvo-btn-ghost" onClick={up}>
              ← Back
            </button>
          ) : atOrigin ? (
            <button type="button" className="zvo-btn zvo-btn-ghost" onClick={closeTopic}>
              All topics
            </button>
          ) : (
            <button type="button" className="zvo-btn zvo-btn-ghost" onClick={closeTopic}>
              ← All topics
            </button>
          )
        ) : (
          <>
            <button type="button" className="zvo-btn zvo-btn-ghost" onClick={closeTopic}>
              ← All topics
            </button>
            {trail.length > 0 && (
              <button type="button" className="zvo-btn zvo-btn-ghost" onClick={up}>
                Back
              </button>
            )}
          </>
        )}
        {topic !== null && headingGone && (
          <span className="qw-topicsw-trail-name" aria-current="page">
            {`› ${topic.path}`}
          </span>
        )}
      </nav>
    );
    if (topic === null) return [trailBar, <p key="loading">Loading…</p>];
    const list = pageSections(topic, sections);
    const withSection = new Set(list.map((s) => s.topicId));
    const loose = topic.children.filter((c) => !withSection.has(c.topicId));
    const anyTarget = list.some((s) => s.entries.some((e) => e.targets.length > 0));
    const allOn = readAll === topic.id;
    const keyOf = (s: TopicSection, i: number | 'h' | 'c') => `${topic.id}/${s.topicId}/${i}`;
    return (
      <>
        {trailBar}
        <div className="qw-topicsw-headrow">
          <h3 ref={heading} className="qw-topicsw-title">{topic.path}</h3>
          {source.passage !== undefined && anyTarget && (
            <button type="button" className="zvo-btn zvo-btn-ghost qw-topicsw-readall" aria-pressed={allOn} onClick={() => setReadAll(allOn ? null : topic.id)}>
              Read all
            </button>
          )}
        </div>
        {list.length === 0 && <p className="qw-topicsw-detail">{topic.children.length > 0 ? 'This topic has no citations of its own.' : 'This topic has no citations.'}</p>}
        {list.map((s) => (
          <section key={s.topicId} className="qw-topicsw-section">
            {s.topicId !== topic.id && (
              <h4 className="qw-topicsw-subhead" data-topic-key={keyOf(s, 'h')} data-followed={marked === keyOf(s, 'h') ? 'true' : undefined}>
                <button type="button" className="zvo-link qw-topicsw-heading" onClick={(e) => openSub(s.topicId, keyOf(s, 'h'), e.currentTarget.parentElement!)}>
                  {s.path}
                </button>
              </h4>
            )}
            <ul className="qw-topicsw-refs">
              {s.entries.map((entry, i) => {
                const key = keyOf(s, i);
                return (
                  <Citation
                    key={key}
                    entry={entry}
                    keyName={key}
                    source={source}
                    open={peeks.includes(key)}
                    readAll={allOn}
                    visited={visited.has(visitedId(key))}
                    followed={marked === key}
                    onToggle={() => setPeeks((p) => (p.includes(key) ? p.filter((k) => k !== key) : [...p, key]))}
                    onFollow={(verse, el) => follow(key, verse, el)}
                  />
                );
              })}
            </ul>
          </section>
        ))}
        {loose.length > 0 && (
          <ul className="qw-topicsw-children">
            {loose.map((c) => {
              const key = `${topic.id}/${c.topicId}/c`;
              return (
                <li key={c.topicId} data-topic-key={key}>
                  <button type="button" className="zvo-btn zvo-btn-ghost qw-topicsw-item" onClick={(e) => openSub(c.topicId, key, e.currentTarget)}>
                    {c.path}
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </>
    );
  }

  return (
    <div ref={scroller} className="qw-chrome-topic-index" data-open={topicId === null ? undefined : 'true'}>
      <div className="qw-topicsw-head">
        {title && <h2 className="qw-topicsw-list-title">Topics</h2>}
        {source.searchTopics !== undefined && (
          <input
            className="zvo-input qw-topicsw-search"
            type="search"
            aria-label="Search topics"
            placeholder="Search topics"
            autoCapitalize="off"
            autoCorrect="off"
            spellCheck={false}
            value={query}
            onChange={(e) => onType(e.target.value)}
          />
        )}
      </div>
      {refused !== null && (
        <p className="qw-chrome-study-refused" data-study-state="refused" role="alert">
          {`The topical index could not be read — ${refused}`}
        </p>
      )}
      {content}
    </div>
  );
}
