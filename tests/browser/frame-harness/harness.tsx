// The real frame with small stand-ins in its slots, so browser tests can watch what the
// frame asks of the reader and which overlays it opens. Test code only.
import '../../../src/styles/index.css';
import './harness.css';
import { useEffect } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from '../../../src/App';
import { useFrame } from '../../../src/shared/frame-context';
import { call, getApi } from '../../../src/client';
import { testScreens } from '../../../src/frame/screens.fixture';
import type { FrameReaderSource, OverlaySlotProps, ReaderController, ReaderScreenProps, ReaderSnapshot } from '../../../src/shared/seams';
import { startWindow } from '../../../src/frame/window-kind';

interface Fake {
  publish?: () => void;
  moveCursor?: () => number;
  calls: [string, unknown[]][];
  cursor: boolean;
  reference: string | null;
  undone: number;
}
const fake: Fake = { calls: [], cursor: false, reference: 'John 3:16', undone: 0 };
(window as unknown as { __FAKE__: Fake }).__FAKE__ = fake;

function record(name: string) {
  return (...args: unknown[]) => {
    fake.calls.push([name, JSON.parse(JSON.stringify(args ?? [])) as unknown[]]);
    return undefined;
  };
}

function FakeReader(props: ReaderScreenProps) {
  useEffect(() => {
    let depth = 0;
    const listeners = new Set<() => void>();
    let snapshot: ReaderSnapshot = { verse: 43003016, referenceText: fake.reference, historyDepth: 0 };
    // The fake's place changes as the real reader's would: one published value, listeners told.
    const publish = () => {
      snapshot = { verse: 43003016, referenceText: fake.reference, historyDepth: depth };
      for (const l of Array.from(listeners)) l();
    };
    fake.publish = publish;
    const controller: ReaderController = {
      goTo: record('goTo'),
      isReady: () => true,
      goToVerse: (...args: unknown[]) => {
        record('goToVerse')(...args);
        depth++;
        publish();
      },
      jumpTo: (...args: unknown[]) => {
        record('jumpTo')(...args);
        depth++;
        publish();
      },
      subscribe: (l) => {
        listeners.add(l);
        return () => listeners.delete(l);
      },
      getSnapshot: () => snapshot,
      step: record('step'),
      page: record('page'),
      extendSelection: record('extendSelection'),
      back: () => {
        record('back')();
        depth = Math.max(0, depth - 1);
        publish();
      },
      forward: record('forward'),
      continueReading: record('continueReading'),
      holdPlace: record('holdPlace'),
      hasCursor: () => fake.cursor,
      clearCursor: record('clearCursor'),
      openVerseSheet: record('openVerseSheet'),
      note: record('note'),
      copyWithReference: record('copyWithReference'),
      share: record('share'),
      currentReference: () => fake.reference,
      paintSpans: record('paintSpans'),
      highlight: record('highlight'),
      clearHighlight: record('clearHighlight'),
      bookmark: record('bookmark'),
    };
    props.controllerRef(controller);
    // A cursor move that changes nothing the commands offer: measured by the page benchmark.
    let at = 43003016;
    fake.moveCursor = () => {
      at = at === 43003016 ? 43003017 : 43003016;
      const t0 = performance.now();
      flushSync(() => props.onSelectionChange?.({ start: at, end: at }));
      return performance.now() - t0;
    };
    return () => props.controllerRef(null);
  }, []);
  return (
    <div className="qw-scroll fake-reader" data-columns={props.layout.columns} data-coarse={String(props.layout.coarse)} data-size={props.scriptureSize}>
      <p className="fake-text" tabIndex={0}>
        For God so loved the world.
      </p>
      <button
        type="button"
        className="fake-announce"
        onClick={() =>
          props.onAnnouncement('Bookmark removed.', () => {
            fake.undone++;
          })
        }
      >
        Remove bookmark
      </button>
      <textarea className="fake-note" aria-label="Note" />
      <input type="checkbox" className="fake-check" aria-label="Check" />
    </div>
  );
}

/** A Library tab whose one row jumps into the text with this tab as the way back. */
function FakeLibrary({ overlay, onClose }: OverlaySlotProps) {
  const frame = useFrame();
  return (
    <div className="zvo-scrim">
      <div role="dialog" aria-modal="true" aria-label="Library" className="fake-dialog" data-overlay={JSON.stringify(overlay)}>
        <button
          type="button"
          className="fake-row"
          onClick={() => {
            onClose();
            frame.jumpToVerse(19023001, [{ startOffset: 0, endOffset: 4 }], overlay);
          }}
        >
          Psalm 23:1
        </button>
        <button type="button" className="fake-close" onClick={onClose}>
          Close
        </button>
      </div>
    </div>
  );
}

function fakeDialog(name: string) {
  return function FakeDialog({ overlay, onClose }: OverlaySlotProps) {
    return (
      <div className="zvo-scrim">
        <div role="dialog" aria-modal="true" aria-label={name} className="fake-dialog" data-overlay={JSON.stringify(overlay)}>
          <button type="button" className="fake-first">
            First
          </button>
          <input aria-label={`${name} field`} className="fake-field" />
          <button type="button" className="fake-close" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    );
  };
}

/** The frame's needs of a source, straight over the client. */
function clientReaderSource(): FrameReaderSource {
  return {
    getPosition: (scope) => call('getPosition', { scope }),
    resolveReference: async (ref) => {
      const r = await call('parseReference', { input: ref });
      return r !== null && r.status === 'exact' && typeof r.value.range.start === 'number' ? r.value.range.start : null;
    },
    recordVisit: (verseId) => getApi().recordVisit(verseId),
  };
}

const screens = testScreens({
  reader: FakeReader,
  createReaderSource: clientReaderSource,
  bars: {
    appBar: () => <div className="fake-appbar">App bar</div>,
    thumbBar: () => <div className="fake-thumbbar">Thumb bar</div>,
  },
  preparePrint: () => document.body,
  overlays: {
    settings: fakeDialog('Settings'),
    help: fakeDialog('Help'),
    search: fakeDialog('Search'),
    picker: fakeDialog('Books'),
    tour: fakeDialog('Tour'),
    bookmarks: FakeLibrary,
    highlights: FakeLibrary,
    notes: FakeLibrary,
  },
});

const root = document.getElementById('root');
if (root !== null) {
  void startWindow().then((kind) => {
    createRoot(root).render(<App passageVerse={kind.kind === 'passage' ? kind.verseId : null} screens={screens} />);
  });
}
