// The application's own commands: its dialogs, the views, the presentation and the windows.
import type { Command, CommandContext } from '../commands/registry';

const always = () => true;
const windows = (c: CommandContext) => c.capabilities.windows;

export const CHROME_COMMANDS: readonly Command[] = [
  { id: 'app.palette', label: 'Command Palette', group: 'App', shortcut: 'mod+K', when: always, run: (c) => c.frame.open({ kind: 'palette' }) },
  { id: 'app.settings', label: 'Settings…', group: 'App', shortcut: 'mod+,', menu: { path: 'File', order: 90, separatorBefore: true }, when: always, run: (c) => c.frame.open({ kind: 'settings' }) },
  { id: 'app.help', label: 'Ostrane Bible Help', group: 'App', shortcut: 'F1', menu: { path: 'Help', order: 1 }, when: always, run: (c) => c.frame.open({ kind: 'help' }) },
  { id: 'app.tour', label: 'Take the Tour', group: 'App', menu: { path: 'Help', order: 2 }, when: always, run: (c) => c.frame.open({ kind: 'tour' }) },
  { id: 'app.shortcuts', label: 'Keyboard Shortcuts', group: 'App', menu: { path: 'Help', order: 3 }, when: always, run: (c) => c.frame.open({ kind: 'palette' }) },
  {
    id: 'app.about',
    label: 'About Ostrane Bible',
    group: 'App',
    menu: { path: 'Help', order: 10, separatorBefore: true },
    when: always,
    run: (c) => c.frame.open({ kind: 'settings', category: 'About' }),
  },
  { id: 'view.reader', label: 'Reader', group: 'View', shortcut: 'mod+1', menu: { path: 'View', order: 1 }, when: always, run: (c) => c.frame.goToView('reader') },
  { id: 'view.topics', label: 'Topics', group: 'View', shortcut: 'mod+2', menu: { path: 'View', order: 2 }, when: always, run: (c) => c.frame.goToView('topics') },
  { id: 'view.notes', label: 'Notes', group: 'View', shortcut: 'mod+3', menu: { path: 'View', order: 3 }, when: always, run: (c) => c.frame.goToView('notes') },
  { id: 'view.search', label: 'Search Results', group: 'View', menu: { path: 'View', order: 4 }, when: always, run: (c) => c.frame.goToView('search') },
  {
    id: 'view.presentation',
    label: 'Study / Read',
    dynamicLabel: (c) => (c.presentation === 'study' ? 'Read Presentation' : 'Study Presentation'),
    group: 'View',
    shortcut: 'mod+Shift+R',
    menu: { path: 'View', order: 10, separatorBefore: true },
    when: always,
    run: (c) => c.frame.setPresentation(c.presentation === 'study' ? 'read' : 'study'),
  },
  { id: 'view.focus', label: 'Focus', group: 'View', shortcut: 'mod+Shift+F', menu: { path: 'View', order: 11 }, when: always, run: (c) => c.frame.toggleFocus() },
  { id: 'view.outline', label: 'Outline', group: 'View', shortcut: 'mod+\\', menu: { path: 'View', order: 12 }, when: always, run: (c) => c.frame.togglePanel('outline') },
  { id: 'view.notesMargin', label: 'Notes Margin', group: 'View', shortcut: 'mod+|', menu: { path: 'View', order: 13 }, when: always, run: (c) => c.frame.togglePanel('notesMargin') },
  { id: 'view.larger', label: 'Larger', group: 'View', shortcut: 'mod+=', menu: { path: 'View', order: 20, separatorBefore: true }, when: always, run: (c) => c.frame.stepTextSize(1) },
  { id: 'view.smaller', label: 'Smaller', group: 'View', shortcut: 'mod+-', menu: { path: 'View', order: 21 }, when: always, run: (c) => c.frame.stepTextSize(-1) },
  { id: 'view.actualSize', label: 'Actual Size', group: 'View', shortcut: 'mod+0', menu: { path: 'View', order: 22 }, when: always, run: (c) => c.frame.stepTextSize(0) },
  {
    id: 'view.themeMode',
    label: 'Light / Dark',
    group: 'View',
    shortcut: 'mod+Shift+L',
    menu: { path: 'View', order: 30, separatorBefore: true },
    when: always,
    run: (c) => c.frame.toggleThemeMode(),
  },
  { id: 'edit.undo', label: 'Undo', group: 'App', shortcut: 'mod+Z', menu: { path: 'Edit', order: 1 }, when: (c) => c.undoArmed, run: (c) => c.frame.undoLatest() },
  {
    id: 'window.passage',
    label: 'New Window with Passage',
    group: 'App',
    shortcut: 'mod+Shift+N',
    menu: { path: 'File', order: 2 },
    when: (c) => c.capabilities.windows && c.reader.reference !== null,
    run: (c) => (c.reader.reference === null ? undefined : c.shell.openPassageWindow(c.reader.reference)),
  },
  { id: 'window.minimize', label: 'Minimize', group: 'App', shortcut: 'mod+M', menu: { path: 'Window', order: 1, macOnly: true }, when: windows, run: (c) => c.shell.minimize() },
  { id: 'window.zoom', label: 'Zoom', group: 'App', menu: { path: 'Window', order: 2, macOnly: true }, when: windows, run: (c) => c.shell.zoom() },
  {
    id: 'window.bringAllToFront',
    label: 'Bring All to Front',
    group: 'App',
    menu: { path: 'Window', order: 3, separatorBefore: true, macOnly: true, paletteHidden: true },
    when: windows,
    // A macOS menu place only: never shown nor offered in the palette on this build.
    run: () => undefined,
  },
];
