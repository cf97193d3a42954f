// The study commands: marking the verse under the cursor, the Library, and the annotations file.
import type { Command, CommandContext } from '../commands/registry';
import { onCursor } from '../reader/commands';

const files = (c: CommandContext, call: 'exportAnnotations' | 'importAnnotations' | 'exportMarkdown') => c.capabilities.filesystem && typeof c.api[call] === 'function';

export const STUDY_COMMANDS: readonly Command[] = [
  {
    id: 'annotate.highlight',
    label: 'Highlight',
    group: 'Annotate',
    shortcut: 'h',
    menu: { path: 'Bible', order: 30, separatorBefore: true },
    when: (c) => onCursor(c) && c.reader.can.highlight,
    run: (c) => c.reader.controller?.highlight?.(),
  },
  { id: 'annotate.note', label: 'Note', group: 'Annotate', shortcut: 'n', menu: { path: 'Bible', order: 31 }, when: onCursor, run: (c) => c.reader.controller?.note() },
  {
    id: 'bookmark.list',
    label: 'Bookmarks',
    group: 'Annotate',
    shortcut: 'mod+Shift+D',
    menu: { path: 'Bible', order: 45, separatorBefore: true },
    when: (c) => typeof c.api.listBookmarks === 'function',
    run: (c) => c.frame.open({ kind: 'bookmarks' }),
  },
  {
    id: 'highlight.list',
    label: 'Highlights',
    group: 'Annotate',
    shortcut: 'mod+Shift+H',
    menu: { path: 'Bible', order: 46 },
    when: (c) => typeof c.api.listAllHighlights === 'function',
    run: (c) => c.frame.open({ kind: 'highlights' }),
  },
  {
    id: 'annotate.exportNotes',
    label: 'Export Notes…',
    group: 'Annotate',
    menu: { path: 'File', order: 20, separatorBefore: true },
    when: (c) => files(c, 'exportAnnotations'),
    run: (c) => c.shell.exportAnnotations(),
  },
  { id: 'annotate.importNotes', label: 'Import Notes…', group: 'Annotate', menu: { path: 'File', order: 21 }, when: (c) => files(c, 'importAnnotations'), run: (c) => c.shell.importAnnotations() },
  {
    id: 'annotate.exportMarkdown',
    label: 'Export as Markdown…',
    group: 'Annotate',
    menu: { path: 'File', order: 22 },
    when: (c) => files(c, 'exportMarkdown'),
    run: (c) => c.shell.exportMarkdown('all'),
  },
  {
    id: 'annotate.exportMarkdownBook',
    label: 'Export This Book as Markdown…',
    group: 'Annotate',
    when: (c) => files(c, 'exportMarkdown') && c.reader.reference !== null,
    run: (c) => c.shell.exportMarkdown('book'),
  },
];
