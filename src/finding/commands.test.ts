import { describe, expect, it } from 'vitest';
import { testContext } from '../commands/context.fixture';
import { FINDING_COMMANDS } from './commands';

describe('the finding commands', () => {
  it.each([
    ['bible.goTo', { kind: 'search', mode: 'goTo' }],
    ['search.open', { kind: 'search', mode: 'search' }],
  ])('%s opens the sheet as %o, from any view', (id, overlay) => {
    const ctx = testContext({ view: 'topics' });
    const c = FINDING_COMMANDS.find((r) => r.id === id)!;
    expect(c.when!(ctx)).toBe(true);
    c.run(ctx);
    expect(ctx.frame.open).toHaveBeenCalledExactlyOnceWith(overlay);
  });
});
