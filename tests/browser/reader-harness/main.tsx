// A test-only entry: mounts the reader over the page-side double and a small engine, so the
// chromium suites drive it without the frame. Options arrive as window.__READER_OPTIONS__.
import '../../../src/styles/index.css';
import './harness.css';
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { callByName } from '../../../src/client/api';
import type { ReaderController } from '../../../src/shared/seams';
import { readerPrefs } from '../../../src/reader/prefs';
import { ReaderSurface } from '../../../src/reader/ReaderSurface';
import { createApiReaderSource } from '../../../src/reader/source';
import { App } from '../../../src/App';
import { flushSync } from 'react-dom';
import { Chapter } from '../../../src/reader/Chapter';
import { paintHighlights, paintNotes, paintWordsOfChrist, selectionArgsOf, type VerseMark } from '../../../src/reader/paint';
import { preparePrint } from '../../../src/reader/print';
import { toReaderBook } from '../../../src/reader/source';
import { fixtures } from '../../support/chapters';
import type { ChapterResult } from '../../../src/client/records';
import { ShareImageDialog } from '../../../src/reader/ShareImageDialog';
import { installNativeDouble } from '../../support/native-double.js';
import { createEngine, type EngineOptions } from '../../support/reader-engine';

interface HarnessOptions extends EngineOptions {
  /** What to mount: the bare surface (default), the whole application, or the picture dialog. */
  mount?: 'surface' | 'app' | 'shareImage';
  shareImage?: { body: string; citation: string };
  prefs?: Record<string, unknown>;
  layout?: { columns: 1 | 2 | 3; hover: boolean; coarse: boolean };
  position?: number | null;
  opening?: { verseId: number; offset: number } | null;
}

interface Harness {
  controller: ReaderController | null;
  events: [string, ...unknown[]][];
  engine: ReturnType<typeof createEngine>;
  setPrefs: (p: Record<string, unknown>) => void;
  setFocus: (f: boolean) => void;
  print: () => Element | null;
}

const w = window as unknown as { __READER_OPTIONS__?: HarnessOptions; __reader: Harness };
const opts = w.__READER_OPTIONS__ ?? {};
let emitChanged: (ids: number[]) => void = () => {};
const engine = createEngine(opts, (ids) => emitChanged(ids));
// A stored preference file means this is not a first launch: the tour stays closed.
const double = installNativeDouble(window, { responders: engine.responders, store: { 'app.firstRunStrip': 'dismissed' } });
emitChanged = (ids) => setTimeout(() => double.emit('ostrane://event', { kind: 'annotationsChanged', value: { verseIds: ids } }), 0);
const events: Harness['events'] = [];
const log =
  (name: string) =>
  (...args: unknown[]) =>
    void events.push([name, ...args.map((a) => (a instanceof Element ? a.className : a))]);

const source = createApiReaderSource(callByName);
const harness: Harness = { controller: null, events, engine, setPrefs: () => {}, setFocus: () => {}, print: () => preparePrint(document) };
w.__reader = harness;

function Harness() {
  const [prefs, setPrefs] = useState<Record<string, unknown>>(opts.prefs ?? {});
  const [focus, setFocus] = useState(false);
  harness.setPrefs = (p) => setPrefs((old) => ({ ...old, ...p }));
  harness.setFocus = setFocus;
  return (
    <div className="qw-harness">
      <ReaderSurface
        source={source}
        prefs={readerPrefs(prefs)}
        layout={opts.layout ?? { columns: 1, hover: true, coarse: false }}
        focus={focus}
        position={opts.opening ?? null}
        controllerRef={(c) => {
          harness.controller = c;
        }}
        onPositionChange={log('position')}
        onNotice={log('notice')}
        onAnnouncement={(m, undo) => {
          events.push(['announce', m, undo !== undefined]);
          if (undo) (harness as unknown as { undo: unknown }).undo = undo;
        }}
        onAnnotationProblem={log('problem')}
        onVerseCard={(c) => events.push(['card', c?.verseId ?? null])}
        onToggleChrome={log('chrome')}
        onOpenVerseSheet={log('sheet')}
        onNavigate={log('navigate')}
        onFootnote={log('footnote')}
        onHistoryDepth={log('depth')}
        onTextSelection={(s) => events.push(['selection', s?.args ?? null])}
      />
    </div>
  );
}

function Mounted() {
  if (opts.mount === 'app') return <App />;
  if (opts.mount === 'shareImage') {
    const card = opts.shareImage ?? { body: 'For God so loved the world', citation: 'John 3:16 (BSB)' };
    return <ShareImageDialog body={card.body} citation={card.citation} onClose={() => events.push(['closed'])} />;
  }
  return <Harness />;
}

// Measurements the page benchmarks take inside the page.
const books = fixtures.books.map(toReaderBook);
const column = () => document.querySelector('.qw-column')!;
(window as unknown as { __readerBench: unknown }).__readerBench = {
  runs: () => document.querySelectorAll('.qw-v').length,
  repaint: () => {
    const ids = [...new Set([...document.querySelectorAll('.qw-v')].map((r) => Number(r.getAttribute('data-v'))))];
    const marks = new Map<number, VerseMark>();
    ids.forEach((v, i) => marks.set(v, { color: ['amber', 'sage', 'sky', 'rose'][i % 4]!, span: i % 3 === 0 ? { startOffset: 2, endOffset: 12 } : null, stale: false }));
    const noted = new Set(ids.filter((_, i) => i % 5 === 0));
    const bookmarked = new Set(ids.filter((_, i) => i % 7 === 0));
    const t0 = performance.now();
    paintHighlights(column(), marks);
    paintNotes(column(), noted, bookmarked);
    return performance.now() - t0;
  },
  wordsOfChrist: (keys: string[]) => {
    const chapters = keys.map((k) => fixtures.chapters[k]!).flatMap((r) => (r.status === 'ok' ? [r.value] : []));
    const t0 = performance.now();
    paintWordsOfChrist(column(), chapters);
    return performance.now() - t0;
  },
  selection: (first: number, last: number) => {
    const a = [...document.querySelectorAll(`.qw-v[data-v="${first}"]`)].find((r) => r.textContent)!.firstChild!;
    const b = [...document.querySelectorAll(`.qw-v[data-v="${last}"]`)].filter((r) => r.textContent).at(-1)!.firstChild!;
    const range = document.createRange();
    range.setStart(a, 0);
    range.setEnd(b, 3);
    const t0 = performance.now();
    const args = selectionArgsOf(range, column());
    return [performance.now() - t0, args];
  },
  print: () => {
    const t0 = performance.now();
    const copy = preparePrint(document);
    return [performance.now() - t0, copy?.getAttribute('data-chapter') ?? null];
  },
  /** Renders one chapter record on its own; answers the time taken or the refusal. */
  renderChapter: (result: ChapterResult) => {
    if (result.status !== 'ok') return { ms: 0, error: `unreadable: ${result.value.reason}` };
    const host = document.createElement('div');
    document.body.appendChild(host);
    const root = createRoot(host);
    const book = books.find((b) => b.number === result.value.book)!;
    const t0 = performance.now();
    try {
      flushSync(() => root.render(<Chapter book={book} chapter={result.value} crossRefs={undefined} onFootnote={() => {}} onNavigate={() => {}} />));
      return { ms: performance.now() - t0, error: null };
    } catch (e) {
      return { ms: performance.now() - t0, error: e instanceof Error ? e.message : String(e) };
    } finally {
      root.unmount();
      host.remove();
    }
  },
};

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Mounted />
  </StrictMode>,
);
