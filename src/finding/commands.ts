// Finding a passage: the go-to field and the search sheet.
import type { Command } from '../commands/registry';

export const FINDING_COMMANDS: readonly Command[] = [
  { id: 'bible.goTo', label: 'Go to…', group: 'Bible', shortcut: 'mod+G', menu: { path: 'Bible', order: 1 }, when: () => true, run: (c) => c.frame.open({ kind: 'search', mode: 'goTo' }) },
  {
    id: 'search.open',
    label: 'Search…',
    group: 'Bible',
    shortcut: 'mod+F',
    menu: { path: 'Edit', order: 20, separatorBefore: true },
    when: () => true,
    run: (c) => c.frame.open({ kind: 'search', mode: 'search' }),
  },
];
