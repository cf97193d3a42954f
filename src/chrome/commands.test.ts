import { describe, expect, it } from 'vitest';
import { testContext, type ContextParts } from '../commands/context.fixture';
import { CHROME_COMMANDS } from './commands';

const row = (id: string) => CHROME_COMMANDS.find((c) => c.id === id)!;
const noWindows = { windows: false, filesystem: true, print: true, share: false } as ContextParts['capabilities'];

describe('the application’s commands', () => {
  it.each<[string, ContextParts, boolean]>([
    ['edit.undo', { undoArmed: true }, true],
    ['edit.undo', {}, false],
    ['window.passage', { controller: { currentReference: () => 'John 3:16' } }, true],
    ['window.passage', { controller: { currentReference: () => null } }, false],
    ['window.passage', { controller: { currentReference: () => 'John 3:16' }, capabilities: noWindows }, false],
    ['window.minimize', { capabilities: noWindows }, false],
  ])('%s with %o is offered: %s', (id, parts, offered) => {
    expect(row(id).when!(testContext(parts))).toBe(offered);
  });

  it('names the presentation it would switch to and switches to it', () => {
    const presentation = row('view.presentation');
    const read = testContext({ presentation: 'read' });
    expect(presentation.dynamicLabel!(read)).toBe('Study Presentation');
    presentation.run(read);
    expect(read.frame.setPresentation).toHaveBeenCalledExactlyOnceWith('study');
  });

  it('opens a passage window titled by the reader’s reference, and About in Settings', () => {
    const ctx = testContext({ controller: { currentReference: () => 'Romans 8:28' } });
    row('window.passage').run(ctx);
    row('app.about').run(ctx);
    expect(ctx.shell.openPassageWindow).toHaveBeenCalledExactlyOnceWith('Romans 8:28');
    expect(ctx.frame.open).toHaveBeenCalledExactlyOnceWith({ kind: 'settings', category: 'About' });
  });
});
