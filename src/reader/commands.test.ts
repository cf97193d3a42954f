import { describe, expect, it, vi } from 'vitest';
import { testContext, type ContextParts } from '../commands/context.fixture';
import { READER_COMMANDS } from './commands';

const row = (id: string) => READER_COMMANDS.find((c) => c.id === id)!;
const reader = (cursor: boolean) => ({ hasCursor: () => cursor, step: vi.fn(), openVerseSheet: vi.fn(), copyWithReference: vi.fn(), currentReference: () => 'John 3:16' });

describe('the reader’s commands', () => {
  it.each<[string, ContextParts, boolean]>([
    ['bible.nextChapter', { controller: reader(false) }, true],
    ['bible.nextChapter', { controller: reader(false), active: false }, false],
    ['bible.nextChapter', {}, false],
    ['verse.details', { controller: reader(true) }, true],
    ['verse.details', { controller: reader(false) }, false],
    ['verse.copyWithRef', { controller: reader(true) }, true],
    ['verse.copyWithRef', { controller: { hasCursor: () => true } }, false],
    ['verse.share', { controller: reader(true) }, false],
    ['verse.share', { controller: { ...reader(true), share: vi.fn() } }, true],
    ['bible.books', { controller: reader(false) }, false],
    ['bible.books', { controller: { ...reader(false), goTo: vi.fn() } }, true],
    ['app.print', { controller: reader(false) }, true],
    ['app.print', { controller: reader(false), view: 'topics' }, false],
  ])('%s with %o is offered: %s', (id, parts, offered) => {
    expect(row(id).when!(testContext(parts))).toBe(offered);
  });

  it('runs through the reader’s controller and the shell, each with its own arguments', () => {
    const controller = { ...reader(true), share: vi.fn() };
    const ctx = testContext({ controller });
    row('bible.prevBook').run(ctx);
    row('verse.next').run(ctx);
    row('verse.share').run(ctx);
    row('app.print').run(ctx);
    row('bible.books').run(ctx);
    expect(controller.step.mock.calls).toEqual([
      ['book', -1],
      ['verse', 1],
    ]);
    expect(controller.share).toHaveBeenCalledExactlyOnceWith(ctx.shell.share);
    expect(ctx.shell.print).toHaveBeenCalledOnce();
    expect(ctx.frame.open).toHaveBeenCalledExactlyOnceWith({ kind: 'picker' });
  });
});
