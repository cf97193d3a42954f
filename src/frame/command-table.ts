// Every area's commands, in the order they are registered: the dispatcher's first match and
// the palette's order within a group follow it.
import { CHROME_COMMANDS } from '../chrome/commands';
import type { Command } from '../commands/registry';
import { FINDING_COMMANDS } from '../finding/commands';
import { READER_COMMANDS } from '../reader/commands';
import { STUDY_COMMANDS } from '../study/commands';

export const COMMANDS: readonly Command[] = [...CHROME_COMMANDS, ...FINDING_COMMANDS, ...READER_COMMANDS, ...STUDY_COMMANDS];
