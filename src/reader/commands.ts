// The reader's commands: moving through the text, the verse cursor, copy, share and print.
import type { Command, CommandContext } from '../commands/registry';

const active = (c: CommandContext) => c.reader.active;
/** The reader is in front and its verse cursor stands on a verse: what the verse commands act on. */
export const onCursor = (c: CommandContext) => c.reader.active && c.reader.hasCursor;

export const READER_COMMANDS: readonly Command[] = [
  {
    id: 'bible.books',
    label: 'Books & Chapters…',
    group: 'Bible',
    shortcut: 'mod+B',
    menu: { path: 'Bible', order: 2 },
    when: (c) => c.reader.active && c.reader.can.goTo,
    run: (c) => c.frame.open({ kind: 'picker' }),
  },
  { id: 'bible.nextChapter', label: 'Next Chapter', group: 'Bible', shortcut: 'ArrowRight', menu: { path: 'Bible', order: 10, separatorBefore: true }, when: active, run: (c) => c.reader.controller?.step('chapter', 1) },
  { id: 'bible.prevChapter', label: 'Previous Chapter', group: 'Bible', shortcut: 'ArrowLeft', menu: { path: 'Bible', order: 11 }, when: active, run: (c) => c.reader.controller?.step('chapter', -1) },
  { id: 'bible.nextBook', label: 'Next Book', group: 'Bible', shortcut: 'Shift+ArrowRight', menu: { path: 'Bible', order: 12 }, when: active, run: (c) => c.reader.controller?.step('book', 1) },
  { id: 'bible.prevBook', label: 'Previous Book', group: 'Bible', shortcut: 'Shift+ArrowLeft', menu: { path: 'Bible', order: 13 }, when: active, run: (c) => c.reader.controller?.step('book', -1) },
  { id: 'bible.pageForward', label: 'Page Forward', group: 'Bible', shortcut: 'Space', menu: { path: 'Bible', order: 14 }, when: active, run: (c) => c.reader.controller?.page(1) },
  { id: 'bible.pageBack', label: 'Page Back', group: 'Bible', shortcut: 'Shift+Space', menu: { path: 'Bible', order: 15 }, when: active, run: (c) => c.reader.controller?.page(-1) },
  {
    id: 'bible.continue',
    label: 'Continue Reading',
    group: 'Bible',
    menu: { path: 'Bible', order: 20, separatorBefore: true },
    when: active,
    run: (c) => c.reader.controller?.continueReading(),
  },
  { id: 'bible.back', label: 'Back', group: 'Bible', shortcut: 'mod+[', menu: { path: 'Bible', order: 21 }, when: active, run: (c) => c.reader.controller?.back() },
  { id: 'bible.forward', label: 'Forward', group: 'Bible', shortcut: 'mod+]', menu: { path: 'Bible', order: 22 }, when: active, run: (c) => c.reader.controller?.forward() },
  { id: 'verse.next', label: 'Next Verse', group: 'Verse', shortcut: 'j', when: active, run: (c) => c.reader.controller?.step('verse', 1) },
  { id: 'verse.prev', label: 'Previous Verse', group: 'Verse', shortcut: 'k', when: active, run: (c) => c.reader.controller?.step('verse', -1) },
  { id: 'verse.extendNext', label: 'Extend Selection Down', group: 'Verse', shortcut: 'Shift+j', when: active, run: (c) => c.reader.controller?.extendSelection(1) },
  { id: 'verse.extendPrev', label: 'Extend Selection Up', group: 'Verse', shortcut: 'Shift+k', when: active, run: (c) => c.reader.controller?.extendSelection(-1) },
  {
    id: 'verse.details',
    label: 'Verse Details',
    group: 'Verse',
    shortcut: 'Enter',
    menu: { path: 'Bible', order: 40, separatorBefore: true },
    when: onCursor,
    run: (c) => c.reader.controller?.openVerseSheet(),
  },
  {
    id: 'verse.copyWithRef',
    label: 'Copy with Reference',
    group: 'Verse',
    shortcut: 'mod+Shift+C',
    menu: { path: 'Edit', order: 10, separatorBefore: true },
    when: (c) => onCursor(c) && c.reader.can.copy,
    run: (c) => c.reader.controller?.copyWithReference?.(),
  },
  {
    id: 'verse.share',
    label: 'Share…',
    group: 'Verse',
    menu: { path: 'Edit', order: 11 },
    when: (c) => onCursor(c) && c.reader.can.share,
    // The shell's share sheet, with no anchor; the reader reads the passage and says what failed.
    run: (c) => c.reader.controller?.share?.(c.shell.share),
  },
  {
    id: 'app.print',
    label: 'Print…',
    group: 'App',
    shortcut: 'mod+P',
    menu: { path: 'File', order: 30, separatorBefore: true },
    when: (c) => c.capabilities.print && c.view === 'reader',
    run: (c) => c.shell.print(),
  },
];
