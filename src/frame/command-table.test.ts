import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { physicalChord } from '../commands/bindings';
import { COMMANDS as DEFAULT_COMMANDS } from './command-table';
import { ALT_SHORTCUTS, getAllCommands, registerCommands, resetRegistryForTests, type Command } from '../commands/registry';
import { bindingsFor, overridesForShell, refusedOverrides, shortcutAlreadyBound, shortcutProblem } from '../commands/shortcuts';

afterEach(() => resetRegistryForTests());

describe('the command table', () => {
  it('registers 51 commands, 45 with a menu place', () => {
    registerCommands(DEFAULT_COMMANDS);
    expect(getAllCommands()).toHaveLength(51);
    expect(new Set(getAllCommands().map((c) => c.id)).size).toBe(51);
    expect(getAllCommands().filter((c) => c.menu !== undefined)).toHaveLength(45);
    expect(getAllCommands().find((c) => c.id === 'view.notesMargin')?.shortcut).toBe('mod+|');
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
    expect(() => registerCommands([DEFAULT_COMMANDS[0]!, bad])).toThrow(/^command "x\.bad": "cmd\+k" contains a token/);
    expect(getAllCommands()).toEqual([]);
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
