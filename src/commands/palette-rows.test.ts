import { afterEach, describe, expect, it } from 'vitest';
import { filterCommands, fuzzyScore, getPaletteCommands } from './palette-rows';
import { commandLabel, registerCommands, registerDynamicProvider, resetRegistryForTests, setCommandContext, type Command, type CommandContext } from './registry';
import { COMMANDS } from '../frame/command-table';
import { testContext } from './context.fixture';

afterEach(() => resetRegistryForTests());

const label = (c: Command) => commandLabel(c);

describe('fuzzyScore', () => {
  it('scores contiguous runs and word starts, and zero when letters are missing or spread', () => {
    expect(fuzzyScore('anything', '')).toBe(1);
    expect(fuzzyScore('Next Chapter', 'xyz')).toBe(0);
    // n(1+3) e(1+4) x(1+4) t(1+4) = 19, plus 5 − 12/10.
    expect(fuzzyScore('Next Chapter', 'next')).toBeCloseTo(19 + 3.8);
    expect(fuzzyScore('Page Forward Bible Space', 'grace')).toBe(0);
  });

  it('ranks Next Chapter first for "next ch" and drops Page Forward for "grace"', () => {
    const ranked = filterCommands(COMMANDS, 'next ch', label);
    expect(ranked[0]?.id).toBe('bible.nextChapter');
    expect(filterCommands(COMMANDS, 'grace', label).map((c) => c.id)).not.toContain('bible.pageForward');
  });

  it('keeps equal scores in their order, and a blank query keeps every row', () => {
    const rows: Command[] = ['a1', 'a2', 'a3'].map((id) => ({ id, label: 'Same', group: 'App', run: () => undefined }));
    expect(filterCommands(rows, 'same', label).map((c) => c.id)).toEqual(['a1', 'a2', 'a3']);
    expect(filterCommands(rows, '   ', label)).toHaveLength(3);
  });
});

describe('the palette rows', () => {
  const ctx = testContext();

  it('drops mac-only, hidden and, on a coarse pointer, desktop-only rows; groups in order', () => {
    registerCommands(COMMANDS);
    setCommandContext(ctx);
    const fine = getPaletteCommands(false, '', false).map((c) => c.id);
    expect(fine).not.toContain('window.minimize');
    expect(fine).not.toContain('window.bringAllToFront');
    expect(fine).toContain('app.palette');
    const coarse = getPaletteCommands(false, '', true).map((c) => c.id);
    for (const id of ['app.palette', 'app.shortcuts', 'view.notesMargin']) expect(coarse).not.toContain(id);
    const groups = getPaletteCommands(false, '', false).map((c) => c.group);
    expect(groups.indexOf('View')).toBeGreaterThan(groups.lastIndexOf('Bible'));
    expect(groups.lastIndexOf('View')).toBeLessThan(groups.indexOf('App'));
  });

  it('adds dynamic rows, and a provider that throws adds none', () => {
    registerCommands(COMMANDS);
    setCommandContext(ctx);
    registerDynamicProvider(() => {
      throw new Error('boom');
    });
    registerDynamicProvider((q) => (q === 'jn 3:16' ? [{ id: 'bible.goToReference', label: `Go to “${q}”`, group: 'Bible', run: () => undefined }] : []));
    const ids = getPaletteCommands(false, 'jn 3:16', false).map((c) => c.id);
    // After the registered Bible rows, before the next group.
    expect(ids.filter((id) => id === 'bible.goToReference')).toHaveLength(1);
    expect(ids[ids.indexOf('bible.goToReference') + 1]).toBe('view.reader');
    expect(getPaletteCommands(false, 'other', false).map((c) => c.id)).not.toContain('bible.goToReference');
  });

  it('lists the presentation switch by what it would switch to', () => {
    const presentation = COMMANDS.find((c) => c.id === 'view.presentation')!;
    expect(commandLabel(presentation, ctx)).toBe('Read Presentation');
    expect(commandLabel(presentation, testContext({ presentation: 'read' }))).toBe('Study Presentation');
    expect(commandLabel(presentation, null)).toBe('Study / Read');
  });
});
