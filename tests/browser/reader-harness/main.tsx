// A test-only entry: mounts the reader over the page-side double and a small engine, so the
// chromium suites drive it without the frame. Options arrive as window.__READER_OPTIONS__.
import '../../../src/styles/index.css';
import './harness.css';
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { callByName } from '../../../src/client/api';
import type { ReaderController } from '../../../src/frame/seams';
import { readerPrefs } from '../../../src/reader/prefs';
import { ReaderSurface } from '../../../src/reader/ReaderSurface';
import { createApiReaderSource } from '../../../src/reader/source';
import { App } from '../../../src/App';
import { preparePrint } from '../../../src/reader/print';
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

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Mounted />
  </StrictMode>,
);
