// The first-launch tour. In a body, {words} are set in bold and <command.id> stands for the
// command's key chip; these are the app's own texts, never outside input.

export interface TourStep {
  title: string;
  anchor?: string;
  touchAnchor?: string;
  phoneAnchor?: string;
  phoneTitle?: string;
  notOnPhone?: boolean;
  touch: string;
  phone?: string;
  pointer: string;
  /** The touch body when the platform has no folder picker. */
  touchWithoutFolders?: string;
}

const OVERFLOW = '.zvo-appbar-overflow';

export const TOUR_STEPS: readonly TourStep[] = [
  {
    title: 'Welcome to the Ostrane Bible',
    pointer:
      'The whole Berean Standard Bible, with its footnotes, cross-references, book outlines and a topical index — all on this computer. It needs no account and no network connection, ever.',
    touch:
      'The whole Berean Standard Bible, with its footnotes, cross-references, book outlines and a topical index — all on this device. It needs no account and no network connection, ever.',
  },
  {
    title: 'Find a passage',
    anchor: '.qw-chrome-nav',
    touchAnchor: '.qw-chrome-nav, .qw-chrome-action-search',
    phoneAnchor: '.qw-chrome-thumbbar [data-item="books"], .qw-chrome-thumbbar [data-item="search"]',
    pointer:
      'Click the {reference} at the top to pick a book and chapter <bible.books>. The {magnifier} <search.open> searches the text, and <bible.goTo> goes straight to a reference you type, like “John 3:16”.',
    touch:
      'Tap the {reference} at the top to pick a book and chapter. The {magnifier} searches the text, or takes you straight to a reference you type, like “John 3:16”.',
    phone:
      '{Books} opens every book and chapter. {Search}, beside it, finds words in the text, or takes you straight to a reference you type, like “John 3:16”.',
  },
  {
    title: 'Read your way',
    anchor: '.zvo-statusbar .zvo-segmented',
    touchAnchor: OVERFLOW,
    phoneAnchor: '.qw-chrome-action-text',
    pointer:
      'Scroll and the next chapter follows on; <bible.prevChapter> <bible.nextChapter> turn a chapter. {Study} shows verse numbers and footnotes, {Read} quiets the numbers and hides the notes — switch between them, and change the text size, at the foot of the window.',
    touch:
      'Scroll and the next chapter follows on; {swipe sideways} to turn a chapter. {Study} shows verse numbers and footnotes, {Read} quiets the numbers and hides the notes — switch between them, and change the text size, from the {menu} (☰).',
    phone:
      'Scroll and the next chapter follows on; {swipe sideways} to turn a chapter. The bars step aside as you read; tap the page or scroll back up to bring them back. {Aa} changes the text size and switches between {Study} (verse numbers and footnotes) and {Read} (quieter numbers, no footnotes).',
  },
  {
    title: 'Mark what matters',
    anchor: '.qw-chrome-action-bookmarks',
    touchAnchor: '.qw-chrome-action-bookmarks',
    phoneAnchor: '.qw-chrome-thumbbar [data-item="library"]',
    pointer:
      'The {ribbon} at the top opens your Library — your bookmarks, highlights and notes. To add one — or to copy and share with the reference — {click a verse}, or select some words.',
    touch:
      'The {ribbon} at the top opens your Library — your bookmarks, highlights and notes. To add one — or to copy and share with the reference — {tap a verse}, or select some words.',
    phone:
      '{Tap a verse}, or select some words, to highlight it, write a note, bookmark it, or copy and share it with its reference. {Library} keeps everything you have marked.',
  },
  {
    title: 'Explore by topic',
    phoneTitle: 'Topics, and the rest',
    anchor: '.qw-chrome-action-topics',
    touchAnchor: OVERFLOW,
    phoneAnchor: '.qw-chrome-thumbbar [data-item="topics"]',
    pointer:
      '{Topics}, in the bar, is an index of thousands of subjects — find what Scripture says about something, not only where a word appears — and every reference in it opens the passage in your reading.',
    touch:
      '{Topics}, in the menu, is an index of thousands of subjects — find what Scripture says about something, not only where a word appears — and every reference in it opens the passage.',
    phone:
      '{Topics} is an index of thousands of subjects — what Scripture says about something, not only where a word appears. Settings, Sync for your other devices, and Help — which brings this tour back — are in the {menu} (☰) at the top.',
  },
  {
    title: 'Your notes stay yours',
    notOnPhone: true,
    anchor: '.zvo-action-settings',
    touchAnchor: OVERFLOW,
    pointer:
      'Your highlights, notes and bookmarks stay on this computer. To have them on your other devices too, choose a folder on a cloud drive you already use in {Settings → Sync} — there is no account and nothing sent to us.',
    touch:
      'Your highlights, notes and bookmarks stay on this device. To have them on your other devices too, choose a folder on a cloud drive you already use in {Settings → Sync} — there is no account and nothing sent to us.',
    touchWithoutFolders:
      'Your highlights, notes and bookmarks stay on this device. To carry them to another device, {Settings → Sync} exports them to a file and imports one back — there is no account and nothing sent to us.',
  },
  {
    title: 'Everything else',
    notOnPhone: true,
    anchor: '.zvo-action-palette',
    touchAnchor: OVERFLOW,
    pointer: '{Commands} <app.palette> lists everything the app can do, with its key. {Help} <app.help> explains each part, and the Help menu brings this tour back any time.',
    touch: 'The {menu} (☰) holds your Library, the text size, Settings and Help. Take this tour again any time from {Help}.',
  },
];

export const PHONE_TOUR_STEPS: readonly TourStep[] = TOUR_STEPS.filter((s) => s.notOnPhone !== true);

export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

/** Whether the card overlaps the target grown by gap on every side (strict on all four edges). */
export function tourCardCovers(card: Box, target: Box, gap: number): boolean {
  const top = target.top - gap;
  const left = target.left - gap;
  const bottom = target.top + target.height + gap;
  const right = target.left + target.width + gap;
  return card.left < right && card.left + card.width > left && card.top < bottom && card.top + card.height > top;
}

/** The step's selector, title and body for the layout. */
export function stepFor(step: TourStep, touch: boolean, phone: boolean, folderPicker: boolean) {
  const selector = phone ? (step.phoneAnchor ?? step.touchAnchor) : touch ? step.touchAnchor : step.anchor;
  const title = phone && step.phoneTitle !== undefined ? step.phoneTitle : step.title;
  const touchBody = !folderPicker && step.touchWithoutFolders !== undefined ? step.touchWithoutFolders : step.touch;
  const body = phone ? (step.phone ?? touchBody) : touch ? touchBody : step.pointer;
  return { selector, title, body };
}

/** Where the card goes when at its own place it would cover the target; null keeps its place. */
export function cardPlace(card: Box, target: Box, view: { width: number; height: number }): { top: number; left: number } | null {
  if (!tourCardCovers(card, target, 6 + 14)) return null;
  const below = target.top + target.height + 20;
  const top = below + card.height <= view.height - 8 ? below : Math.max(8, target.top - 20 - card.height);
  const left = Math.max(12, Math.min(target.left, view.width - card.width - 12));
  return { top, left };
}
