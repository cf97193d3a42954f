// Every screen the frame shows, by direct import. The ones the first chapter does not need load
// on first use, or on idle once the first chapter is up.
import { useState } from 'react';
import { AppBarSlot, StatusStripSlot, ThumbBarSlot } from '../chrome/bars';
import { api, callByName } from '../client';
import { preloadPalette } from '../commands/CommandPalette';
import { useCommandRegistry } from '../commands/registry';
import { loadShellBodies } from '../commands/wiring';
import { useTopicsWindowTrip } from '../finding/topics-trip';
import { markTopicsLeftByJump, useTopicsWayBack } from '../finding/topics-view-state';
import { preloadReaderLater } from '../reader/later';
import { ReaderScreen } from '../reader/ReaderScreen';
import { createApiReaderSource, type ReaderSource } from '../reader/source';
import { useApp } from '../shared/app-state';
import { useFrame } from '../shared/frame-context';
import { useCoarsePointer, useCompactLayout } from '../shared/layout';
import { LATER_PARTS } from './later-parts';
import { lazyScreen } from '../shared/lazy-screen';
import type { OverlaySlotProps, ReaderScreenProps, Screens } from '../shared/seams';

const Settings = lazyScreen(() => import('../settings/SettingsScreen').then((m) => m.SettingsScreen));
const Help = lazyScreen(() => import('../help/HelpScreen').then((m) => m.HelpScreen));
const FrontMatter = lazyScreen(() => import('../help/FrontMatter').then((m) => m.FrontMatterScreen));
const Tour = lazyScreen(() => import('../chrome/Tour').then((m) => m.Tour));
const Bookmarks = lazyScreen(() => import('../study/library/slots').then((m) => m.BookmarksSlot));
const Highlights = lazyScreen(() => import('../study/library/slots').then((m) => m.HighlightsSlot));
const Notes = lazyScreen(() => import('../study/library/slots').then((m) => m.NotesSlot));
const TopicsView = lazyScreen(() => import('../finding/TopicsView').then((m) => m.TopicsView));
const SearchView = lazyScreen(() => import('../finding/SearchView').then((m) => m.SearchView));
const SearchSheet = lazyScreen(() => import('../finding/slots').then((m) => m.SearchSheetSlot));
const BookPicker = lazyScreen(() => import('../reader/BookPicker').then((m) => m.BookPicker));
const VerseSheet = lazyScreen(() => import('../study/slots-sheet').then((m) => m.VerseSheetSlot));
const SelectionCard = lazyScreen(() => import('../study/slots-sheet').then((m) => m.SelectionToolbarSlot));
const NotesMargin = lazyScreen(() => import('../study/notes-margin').then((m) => m.NotesMargin));
const Peek = lazyScreen(() => import('../study/peek-host').then((m) => m.PeekSlot), { fallback: null });
const ShareImageDialog = lazyScreen(() => import('../reader/ShareImageDialog').then((m) => m.ShareImageDialog));

/** The topics window's own root ("index.html?view=topics"), loaded only in that window. */
export const TopicsWindow = lazyScreen(() => import('../finding/TopicsWindowRoot').then((m) => m.TopicsWindowRoot));

const LATER = [...LATER_PARTS, NotesMargin, Peek, SelectionCard, VerseSheet, SearchSheet, BookPicker, Settings, Help, FrontMatter, Tour, Bookmarks, TopicsView, SearchView, ShareImageDialog];

function ReaderScreenSlot(props: ReaderScreenProps) {
  // The frame's source is the one createReaderSource made, a full reader source.
  return <ReaderScreen {...props} source={props.source as ReaderSource} />;
}

function SettingsOverlay({ overlay, onClose }: OverlaySlotProps) {
  if (overlay.kind !== 'settings') return null;
  return <Settings {...(overlay.category === undefined ? {} : { category: overlay.category })} onClose={onClose} />;
}

function HelpOverlay({ overlay, onClose }: OverlaySlotProps) {
  if (overlay.kind !== 'help') return null;
  return <Help {...(overlay.topic === undefined ? {} : { topic: overlay.topic })} onClose={onClose} />;
}

function TourOverlay({ onClose }: OverlaySlotProps) {
  const touch = useCoarsePointer();
  const phone = useCompactLayout();
  return <Tour touch={touch} phone={phone} onClose={onClose} />;
}

function PickerOverlay({ onClose }: OverlaySlotProps) {
  const frame = useFrame();
  const { setView } = useApp();
  const registry = useCommandRegistry();
  return <BookPicker client={api} onClose={onClose} goTo={frame.controller?.goTo ?? registry.context()?.reader.controller?.goTo} onFrontMatter={(page) => setView(page)} currentVerse={frame.readerVerse} />;
}

// The peek opens only from the search surfaces, which bring its code with theirs; it is mounted from
// the first search on, and takes a peek asked for before it was.
function PeekLayer() {
  const { view, overlay } = useApp();
  const searching = overlay.kind === 'search' || view === 'search';
  const [searched, setSearched] = useState(searching);
  if (searching && !searched) setSearched(true);
  return searched || searching ? <Peek /> : null;
}

function ShareImageLayer() {
  const frame = useFrame();
  if (frame.shareImage === null) return null;
  return <ShareImageDialog body={frame.shareImage.body} citation={frame.shareImage.citation} onClose={() => frame.setShareImage(null)} />;
}

export const SCREENS: Screens = {
  reader: ReaderScreenSlot,
  createReaderSource: () => createApiReaderSource(callByName),
  // The print copy's code is needed only when printing.
  preparePrint: (doc) => import('../reader/print').then((m) => m.preparePrint(doc)),
  notesMargin: NotesMargin,
  views: {
    topics: TopicsView,
    search: SearchView,
    preface: () => <FrontMatter page="preface" />,
    aboutBsb: () => <FrontMatter page="aboutBsb" />,
  },
  bars: { appBar: AppBarSlot, statusStrip: StatusStripSlot, thumbBar: ThumbBarSlot },
  overlays: {
    tour: TourOverlay,
    picker: PickerOverlay,
    bookmarks: Bookmarks,
    highlights: Highlights,
    notes: Notes,
    settings: SettingsOverlay,
    help: HelpOverlay,
    search: SearchSheet,
  },
  peek: PeekLayer,
  selectionToolbar: SelectionCard,
  verseSheet: VerseSheet,
  shareImage: ShareImageLayer,
  useTopicsWayBack,
  useTopicsWindowTrip,
  topicsLeftByJump: markTopicsLeftByJump,
  preload: () => {
    for (const screen of LATER) screen.preload().catch(() => undefined);
    preloadReaderLater().catch(() => undefined);
    preloadPalette().catch(() => undefined);
    loadShellBodies().catch(() => undefined);
  },
};
