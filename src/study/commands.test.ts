import { describe, expect, it, vi } from 'vitest';
import { testContext, type ContextParts } from '../commands/context.fixture';
import { STUDY_COMMANDS } from './commands';

const row = (id: string) => STUDY_COMMANDS.find((c) => c.id === id)!;
const api = { exportMarkdown: vi.fn(), listBookmarks: vi.fn() } as unknown as ContextParts['api'];

describe('the study commands', () => {
  it.each<[string, ContextParts, boolean]>([
    ['annotate.highlight', { controller: { hasCursor: () => true, highlight: vi.fn() } }, true],
    ['annotate.highlight', { controller: { hasCursor: () => true } }, false],
    ['annotate.highlight', { controller: { hasCursor: () => false, highlight: vi.fn() } }, false],
    ['annotate.note', { controller: { hasCursor: () => true }, active: false }, false],
    ['bookmark.list', { api }, true],
    ['highlight.list', { api }, false],
    ['annotate.exportMarkdown', { api }, true],
    ['annotate.exportMarkdown', { api, capabilities: { windows: true, filesystem: false, print: true, share: false } as ContextParts['capabilities'] }, false],
    ['annotate.exportMarkdownBook', { api }, false],
    ['annotate.exportMarkdownBook', { api, controller: { currentReference: () => 'John 3:16' } }, true],
  ])('%s with %o is offered: %s', (id, parts, offered) => {
    expect(row(id).when!(testContext(parts))).toBe(offered);
  });

  it('exports the whole store or the book on screen, and opens the Library at its tab', () => {
    const ctx = testContext({ api });
    row('annotate.exportMarkdown').run(ctx);
    row('annotate.exportMarkdownBook').run(ctx);
    row('highlight.list').run(ctx);
    expect(vi.mocked(ctx.shell.exportMarkdown).mock.calls).toEqual([['all'], ['book']]);
    expect(ctx.frame.open).toHaveBeenCalledExactlyOnceWith({ kind: 'highlights' });
  });
});
