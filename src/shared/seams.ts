// The typed meeting points between the frame and the reading surface. The reader
// publishes a ReaderController; the frame drives it from commands and jumps.
// Keep these names stable: add members, never rename them.
import type { ComponentType, ReactNode } from 'react';
import type { Position, Span, VerseId } from '../client';
import type { Prefs } from './prefs';

/** Where the reader is: the verse under the anchor line and how far into it (0 to 1). */
export interface ReaderPosition {
  verseId: VerseId;
  offset: number;
}

export type StepUnit = 'verse' | 'chapter' | 'book';
export type Direction = -1 | 1;

export interface GoToVerseOptions {
  /** Push the position being left onto the back stack (default true). */
  push?: boolean;
  /** Fraction of the verse's height to aim at the anchor line. */
  offset?: number;
  instant?: boolean;
  /** Flash the landed verse. */
  wash?: boolean;
}

/** One search hit to paint: a span inside one verse's plain text. */
export interface SpanPaint {
  verseId: VerseId;
  span: Span;
}

/** What the frame and its bars read of the reader, as one value. */
export interface ReaderSnapshot {
  /** The verse at the reading position, or null before the first chapter has painted. */
  readonly verse: VerseId | null;
  /** "Book chapter:verse" of that verse. */
  readonly referenceText: string | null;
  readonly historyDepth: number;
}

export interface JumpOptions {
  /** Search hits the reader paints once the jump has landed. */
  spans?: readonly SpanPaint[];
  /** The last verse of a range: the landing marks the whole range. */
  end?: VerseId;
  /** Push the place being left onto the back stack (default true). */
  push?: boolean;
  /** Wash the landed verses (default true). */
  wash?: boolean;
}

export interface HighlightOptions {
  /** Read what was there first and announce with an undo (the verse card's one-tap mark). */
  undoable?: boolean;
}

/** The route a shared passage leaves by; answers whether it was shared or the user cancelled. */
export type ShareDelivery = (text: string, reference: string) => Promise<'shared' | 'cancelled'>;

/**
 * The reading surface's operations, published as soon as the surface mounts. Members
 * marked optional are absent when the reader's source lacks what they need.
 */
export interface ReaderController {
  /** Present when the source can resolve references; may answer the resolved start. */
  goTo?: (ref: string) => Promise<unknown> | void;
  isReady: () => boolean;
  goToVerse: (verseId: VerseId, options?: GoToVerseOptions) => void;
  /** One jump into the text: lands, washes and paints the spans it carries. */
  jumpTo: (verseId: VerseId, options?: JumpOptions) => void;
  /** The reader's snapshot, for useSyncExternalStore. */
  subscribe: (listener: () => void) => () => void;
  getSnapshot: () => ReaderSnapshot;
  step: (unit: StepUnit, direction: Direction) => void;
  page: (direction: Direction) => void;
  extendSelection: (direction: Direction) => void;
  back: () => void;
  forward: () => void;
  continueReading: (options?: { push?: boolean }) => Promise<unknown> | void;
  holdPlace: () => void;
  hasCursor: () => boolean;
  clearCursor: () => void;
  openVerseSheet: () => void;
  note: () => void;
  /** Present when the source can read passages. */
  copyWithReference?: () => Promise<unknown> | void;
  /** Present when the source can read passages; the frame withholds it where sharing is impossible. */
  share?: (deliver: ShareDelivery) => Promise<unknown> | void;
  currentReference: () => string | null;
  paintSpans: (spans: readonly SpanPaint[]) => void;
  /** Present when the source can write highlights. */
  highlight?: (color?: string, options?: HighlightOptions) => Promise<unknown> | void;
  /** Present when the source can clear highlights. */
  clearHighlight?: () => Promise<unknown> | void;
  /** Present when the source can write and list bookmarks. */
  bookmark?: () => Promise<unknown> | void;
}

/** What the frame keeps of a controller while a modal dialog other than the palette is open. */
export type ReducedReaderController = Pick<ReaderController, 'currentReference'>;

/** The reader hands this to the frame (a ref-like slot the surface writes its controller into). */
export type ControllerSink = (controller: ReaderController | null) => void;

/**
 * The print seam: copies the chapter on screen into a hidden print copy and answers it,
 * or null when no chapter is on screen. Without it the print command is absent.
 */
export type PreparePrint = (doc: Document) => Element | null | Promise<Element | null>;

/** The main region's views. "notes" is in the type but never set: the Library's Notes tab opens instead. */
export type AppView = 'reader' | 'topics' | 'notes' | 'search' | 'preface' | 'aboutBsb';

export type SearchMode = 'search' | 'goTo';

export type SettingsCategory =
  | 'General'
  | 'Appearance'
  | 'Reading'
  | 'Annotations'
  | 'Sync'
  | 'Shortcuts'
  | 'Advanced'
  | 'About';

export type HelpTopic =
  | 'Getting started'
  | 'Reading'
  | 'Finding a passage'
  | 'Highlights & notes'
  | 'Sync & your notes on other devices'
  | 'Topics';

/** Exactly one overlay is open at a time; opening one replaces the last. */
export type Overlay =
  | { kind: 'none' }
  | { kind: 'settings'; category?: SettingsCategory }
  | { kind: 'help'; topic?: HelpTopic }
  | { kind: 'palette' }
  | { kind: 'search'; mode: SearchMode; query?: string }
  | { kind: 'picker' }
  | { kind: 'bookmarks' }
  | { kind: 'highlights' }
  | { kind: 'notes' }
  | { kind: 'tour' };

export type OverlayKind = Overlay['kind'];

/** The native text selection over scripture, as the surface reports it. */
export interface SelectionArgs {
  startVerseId: VerseId;
  endVerseId: VerseId;
  startOffset: number | null;
  endOffset: number | null;
}

export interface ReaderSelection {
  args: SelectionArgs;
  rect: { top: number; left: number; width: number; height: number };
}

export interface VerseCard {
  verseId: VerseId;
  rect: { top: number; left: number; width: number; height: number };
}

/** An undo handed up with an announcement. */
export type UndoAction = () => Promise<unknown> | void;

/** What the frame itself needs of the reader's data source; the reader's full source extends it. */
export interface FrameReaderSource {
  getPosition?: (scope: string) => Promise<Position | null>;
  resolveReference?: (ref: string) => Promise<VerseId | null>;
  recordVisit?: (verseId: VerseId) => Promise<unknown>;
}

export interface LayoutFacts {
  columns: 1 | 2 | 3;
  hover: boolean;
  coarse: boolean;
}

/** What the frame hands the reader screen it mounts in the main region. */
export interface ReaderScreenProps {
  source: FrameReaderSource;
  /** The preferences, typed; the reader picks its own keys. */
  prefs: Readonly<Prefs>;
  /** The scripture size in px, as the size resolver gives it. */
  scriptureSize: number;
  layout: LayoutFacts;
  panels: { outline: boolean; notesMargin: boolean };
  onTogglePanel: (panel: 'outline' | 'notesMargin') => void;
  /** The notes rail, only in the Study presentation; null otherwise. */
  notesMargin: ReactNode;
  focus: boolean;
  barsAway: boolean;
  highlightColor: string;
  /** Whether the reader is the visible view (the screen is hidden, never unmounted). */
  active: boolean;
  controllerRef: ControllerSink;
  onNavigate: (verseId: VerseId) => void;
  onOpenVerseSheet: (verseId: VerseId, options?: { compose?: boolean; at?: 'note' }) => void;
  onToggleChrome: () => void;
  onAnnotationProblem: (message: string) => void;
  onAnnouncement: (message: string, undo?: UndoAction) => void;
  onNotice: (message: string) => void;
  onTextSelection: (selection: ReaderSelection | null) => void;
  onVerseCard: (card: VerseCard | null) => void;
  /** The verse cursor's range changed (the frame re-evaluates what the commands offer). */
  onSelectionChange?: (range: { start: VerseId; end: VerseId } | null) => void;
}

/** Every overlay screen receives these; what else it needs it reads through the frame's hooks. */
export interface OverlaySlotProps {
  /** The open overlay. */
  overlay: Overlay;
  onClose: () => void;
}

/** The overlays that open a screen of their own (the palette is the frame's). */
export type OverlayScreenKind = Exclude<OverlayKind, 'none' | 'palette'>;

/** The screens the frame composes: one component for each view, overlay and bar. */
export interface Screens {
  reader: ComponentType<ReaderScreenProps>;
  /** Builds the one reader source for the page's life. */
  createReaderSource: () => FrameReaderSource;
  /** Copies the chapter on screen for printing. */
  preparePrint: PreparePrint;
  /** The notes rail the reader screen shows beside the text in Study; it reads the frame's state itself. */
  notesMargin: ComponentType;
  views: Record<ScreenView, ComponentType>;
  bars: Record<BarSlot, ComponentType>;
  overlays: Record<OverlayScreenKind, ComponentType<OverlaySlotProps>>;
  /** Mounted always, each showing itself from the frame's state: the peek, the selection card, the verse sheet, the picture dialog. */
  peek: ComponentType;
  selectionToolbar: ComponentType;
  verseSheet: ComponentType;
  shareImage: ComponentType;
  /** The way back into the Topics view: the open topic's path and the next citation to go on to. */
  useTopicsWayBack: () => TopicsWayBack;
  /** A citation followed in the topics window: its way back and Next in this window. */
  useTopicsWindowTrip: () => TopicsTrip;
  /** The Topics view is being left by a jump into the text: it keeps its page for the way back. */
  topicsLeftByJump: () => void;
  /** Starts loading the screens the first chapter does not need. */
  preload: () => void;
}

export interface TopicsWayBack {
  topicPath: string | null;
  /** The next citation's text, or null at the end of the page. */
  next: string | null;
  /** Moves on to the next citation; answers its verse. */
  advance: () => VerseId | null;
}

export interface TopicsTrip {
  active: boolean;
  serial: number;
  label: string;
  next: string | null;
  advance: () => VerseId | null;
  back: () => void;
  end: () => void;
}

/** The main region's screens other than the reader. */
export type ScreenView = 'topics' | 'search' | 'preface' | 'aboutBsb';

/** The bars the frame mounts: above the main region, below it (two or more columns), and the compact thumb bar. */
export type BarSlot = 'appBar' | 'statusStrip' | 'thumbBar';
