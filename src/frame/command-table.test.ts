import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { physicalChord } from '../commands/bindings';
import { testContext, WIRING_CAPS, wiringInputs } from '../commands/context.fixture';
import { filterCommands, getPaletteCommands } from '../commands/palette-rows';
import { COMMANDS as DEFAULT_COMMANDS } from './command-table';
import { ALT_SHORTCUTS, CommandRegistry, type Command } from '../commands/registry';
import { bindingsFor, overridesForShell, refusedOverrides, shortcutAlreadyBound, shortcutProblem } from '../commands/shortcuts';
import { buildContext, menuEnablement, runMenuCommand, type WiringInputs } from '../commands/wiring';

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});

describe('the command table', () => {
  it('registers 51 commands, 45 with a menu place', () => {
    registry.register(DEFAULT_COMMANDS);
    expect(registry.all()).toHaveLength(51);
    expect(new Set(registry.all().map((c) => c.id)).size).toBe(51);
    expect(registry.all().filter((c) => c.menu !== undefined)).toHaveLength(45);
    expect(registry.all().find((c) => c.id === 'view.notesMargin')?.shortcut).toBe('mod+|');
  });

  it.each([true, false])('lets no physical chord reach two commands (mac resolution: %s)', (mac) => {
    const seen = new Map<string, string>();
    for (const c of DEFAULT_COMMANDS) {
      for (const b of bindingsFor(c, {})) {
        const chord = physicalChord(b, mac);
        expect(seen.get(chord) ?? c.id, `${b} of ${c.id}`).toBe(c.id);
        seen.set(chord, c.id);
      }
    }
    // Every alternate is live beside its primary.
    expect(Object.keys(ALT_SHORTCUTS).every((id) => bindingsFor(DEFAULT_COMMANDS.find((c) => c.id === id)!, {}).length === 2)).toBe(true);
  });

  it('refuses a table whose default binding is unusable, registering nothing', () => {
    const bad: Command = { id: 'x.bad', label: 'Bad', group: 'App', shortcut: 'cmd+k', run: () => undefined };
    expect(() => registry.register([DEFAULT_COMMANDS[0]!, bad])).toThrow(/^command "x\.bad": "cmd\+k" contains a token/);
    expect(registry.all()).toEqual([]);
  });
});

describe('overrides', () => {
  const byId = (id: string) => DEFAULT_COMMANDS.find((c) => c.id === id)!;

  it.each<[string, Record<string, unknown>, string[]]>([
    ['app.palette', { 'app.palette': '' }, []],
    ['bible.back', { 'bible.back': '' }, []],
    ['bible.back', { 'bible.back': 'ctrl+alt+b' }, []],
    ['bible.back', { 'bible.back': 'mod+Y' }, ['mod+Y', 'mod+Shift+B']],
    ['bible.back', {}, ['mod+[', 'mod+Shift+B']],
    ['app.palette', { 'app.palette': 42 }, ['mod+K']],
    ['app.palette', { 'app.palette': { k: 1 } }, ['mod+K']],
    ['app.palette', { 'app.palette': null }, ['mod+K']],
  ])('%s with %o answers %o', (id, overrides, expected) => {
    expect(bindingsFor(byId(id), overrides)).toEqual(expected);
  });

  it('reports a collision under either resolution', () => {
    expect(shortcutAlreadyBound('ctrl+k', byId('app.help'), DEFAULT_COMMANDS, {})?.id).toBe('app.palette');
    expect(shortcutAlreadyBound('mod+Shift+B', byId('app.help'), DEFAULT_COMMANDS, {})?.id).toBe('bible.back');
    expect(shortcutAlreadyBound('mod+Shift+B', byId('app.help'), DEFAULT_COMMANDS, { 'bible.back': '' })).toBeNull();
    expect(shortcutAlreadyBound('mod+K', byId('app.palette'), DEFAULT_COMMANDS, {})).toBeNull();
  });

  it('explains a refused saved shortcut and sends it to the shell as empty', () => {
    const overrides = { 'app.help': 'cmd+h', 'app.palette': '', 'view.focus': 'mod+Y', 'app.tour': 7 };
    expect(shortcutProblem(byId('app.help'), overrides)).toMatch(/^The saved shortcut cannot be used, so this command has none\. "cmd\+h" contains/);
    expect(shortcutProblem(byId('app.palette'), overrides)).toBeNull();
    expect(overridesForShell(overrides)).toEqual({ 'app.help': '', 'app.palette': '', 'view.focus': 'mod+Y' });
    expect(refusedOverrides(overrides)).toEqual(['app.help']);
  });
});

describe('the native menu’s table', () => {
  // The shell's own copy of every menu row: id, label, order, section, separator, mac only, default keys.
  const source = readFileSync(resolve(process.cwd(), 'shell/src/menu/menu_model.cpp'), 'utf8');
  const unescape = (text: string) => text.replace(/\\u([0-9a-fA-F]{4})/g, (_, h: string) => String.fromCharCode(parseInt(h, 16))).replace(/\\\\/g, '\\');
  const sections = [...source.matchAll(/SECTION_TITLES = \{([^}]*)\}/g)][0]![1]!.match(/"([^"]*)"/g)!.map((t) => t.slice(1, -1));
  const rows = [...source.matchAll(/\{"([\w.]+)", "((?:[^"\\]|\\.)*)", (\d+), (\d), (true|false), (true|false), "((?:[^"\\]|\\.)*)"\}/g)].map((m) => ({
    id: m[1],
    label: unescape(m[2]!),
    path: sections[Number(m[4])],
    order: Number(m[3]),
    separatorBefore: m[5] === 'true',
    keys: unescape(m[7]!),
  }));

  it('holds every menu row of the front end, with its place, label and default keys', () => {
    const front = DEFAULT_COMMANDS.filter((c) => c.menu !== undefined && c.menu.macOnly !== true).map((c) => ({
      id: c.id,
      label: c.label,
      path: c.menu!.path,
      order: c.menu!.order,
      separatorBefore: c.menu!.separatorBefore === true,
      keys: c.shortcut ?? '',
    }));
    expect(rows).toHaveLength(42);
    expect([...rows].sort((a, b) => a.id!.localeCompare(b.id!))).toEqual([...front].sort((a, b) => a.id.localeCompare(b.id)));
  });
});

describe('the palette rows', () => {
  const ctx = testContext();
  const label = (c: Command) => registry.label(c);

  it('ranks Next Chapter first for "next ch" and drops Page Forward for "grace"', () => {
    const ranked = filterCommands(DEFAULT_COMMANDS, 'next ch', label);
    expect(ranked[0]?.id).toBe('bible.nextChapter');
    expect(filterCommands(DEFAULT_COMMANDS, 'grace', label).map((c) => c.id)).not.toContain('bible.pageForward');
  });

  it('drops mac-only, hidden and, on a coarse pointer, desktop-only rows; groups in order', () => {
    registry.register(DEFAULT_COMMANDS);
    registry.setContext(ctx);
    const fine = getPaletteCommands(registry, false, '', false).map((c) => c.id);
    expect(fine).not.toContain('window.minimize');
    expect(fine).not.toContain('window.bringAllToFront');
    expect(fine).toContain('app.palette');
    const coarse = getPaletteCommands(registry, false, '', true).map((c) => c.id);
    for (const id of ['app.palette', 'app.shortcuts', 'view.notesMargin']) expect(coarse).not.toContain(id);
    const groups = getPaletteCommands(registry, false, '', false).map((c) => c.group);
    expect(groups.indexOf('View')).toBeGreaterThan(groups.lastIndexOf('Bible'));
    expect(groups.lastIndexOf('View')).toBeLessThan(groups.indexOf('App'));
  });

  it('adds dynamic rows, and a provider that throws adds none', () => {
    registry.register(DEFAULT_COMMANDS);
    registry.setContext(ctx);
    registry.addProvider(() => {
      throw new Error('boom');
    });
    registry.addProvider((q) => (q === 'jn 3:16' ? [{ id: 'bible.goToReference', label: `Go to “${q}”`, group: 'Bible', run: () => undefined }] : []));
    const ids = getPaletteCommands(registry, false, 'jn 3:16', false).map((c) => c.id);
    // After the registered Bible rows, before the next group.
    expect(ids.filter((id) => id === 'bible.goToReference')).toHaveLength(1);
    expect(ids[ids.indexOf('bible.goToReference') + 1]).toBe('view.reader');
    expect(getPaletteCommands(registry, false, 'other', false).map((c) => c.id)).not.toContain('bible.goToReference');
  });

  it('lists the presentation switch by what it would switch to', () => {
    const presentation = DEFAULT_COMMANDS.find((c) => c.id === 'view.presentation')!;
    expect(registry.label(presentation, ctx)).toBe('Read Presentation');
    expect(registry.label(presentation, testContext({ presentation: 'read' }))).toBe('Study Presentation');
    expect(registry.label(presentation, null)).toBe('Study / Read');
  });
});

describe('the native menu', () => {
  it('is enabled row by row from the context, empty without one', () => {
    registry.register(DEFAULT_COMMANDS);
    expect(menuEnablement(registry)).toEqual({});
    registry.setContext(testContext());
    const map = menuEnablement(registry);
    expect(Object.keys(map)).toHaveLength(45);
    expect(map['bible.nextChapter']).toBe(false);
    expect(map['app.settings']).toBe(true);
    registry.setContext(testContext({ controller: { step: () => undefined } }));
    expect(menuEnablement(registry)['bible.nextChapter']).toBe(true);
  });

  it('runs a clicked id even when its condition is false, and ignores unknown ids', () => {
    registry.register(DEFAULT_COMMANDS);
    const highlight = vi.fn();
    registry.setContext(testContext({ controller: { highlight, hasCursor: () => false } }));
    runMenuCommand(registry, 'annotate.highlight');
    runMenuCommand(registry, 'no.such.command');
    expect(highlight).toHaveBeenCalledOnce();
  });
});

describe('the share row', () => {
  it('shares through the shell’s share sheet, which this build answers as unavailable', async () => {
    const share = vi.fn((deliver: (text: string, reference: string) => Promise<unknown>) => deliver('For God so loved the world. John 3:16', 'John 3:16'));
    const reader = { share, hasCursor: () => true, currentReference: () => 'John 3:16' } as unknown as WiringInputs['reader'];
    const ctx = buildContext(wiringInputs({ reader }), WIRING_CAPS);
    const row = DEFAULT_COMMANDS.find((c) => c.id === 'verse.share')!;
    await expect(row.run(ctx)).rejects.toThrow('this build has no share sheet');
    expect(share).toHaveBeenCalledOnce();
  });
});
