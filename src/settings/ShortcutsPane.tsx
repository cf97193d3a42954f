import { useState, type KeyboardEvent } from 'react';
import { printChord } from '../commands/bindings';
import { GROUP_ORDER, useCommandRegistry, useRegistryVersion, type Command } from '../commands/registry';
import { effectiveShortcut, shortcutProblem } from '../commands/shortcuts';
import { usePrefs } from '../shared/prefs-provider';
import { chordCandidate, chordRefusal } from './chord';
import { Group } from './Row';

/** Groups in the order they first occur in the full command list. */
export function groupsInOrder(all: readonly Command[]): [string, Command[]][] {
  const groups = new Map<string, Command[]>();
  for (const c of all) {
    const list = groups.get(c.group) ?? [];
    list.push(c);
    groups.set(c.group, list);
  }
  return Array.from(groups.entries());
}

export function ShortcutsPane() {
  const registry = useCommandRegistry();
  useRegistryVersion();
  const { prefs, setPref } = usePrefs();
  const overrides = prefs['shortcuts.overrides'];
  const [capturing, setCapturing] = useState<string | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const all = registry.all();

  const onKey = (c: Command, e: KeyboardEvent<HTMLButtonElement>) => {
    if (capturing !== c.id) return;
    // Every press the recording takes is claimed, so no command runs from it.
    e.preventDefault();
    e.stopPropagation();
    if (e.key === 'Escape') {
      setCapturing(null);
      setRefused(null);
      return;
    }
    const candidate = chordCandidate(e);
    if (candidate === null) return;
    const refusal = chordRefusal(candidate, c, all, overrides, registry.label);
    if (refusal !== null) {
      setRefused(refusal);
      return;
    }
    setPref('shortcuts.overrides', (current) => ({ ...current, [c.id]: candidate }));
    setCapturing(null);
    setRefused(null);
  };

  return (
    <>
      {groupsInOrder(all).map(([group, commands]) => (
        <Group key={group} title={group}>
          {commands.map((c) => {
            const binding = effectiveShortcut(c, overrides);
            const recording = capturing === c.id;
            const problem = recording ? null : shortcutProblem(c, overrides);
            return (
              <div key={c.id} className="zvo-settings-row qw-chrome-shortcut-row">
                <div className="zvo-settings-label">{c.label}</div>
                <div className="qw-chrome-setting-control">
                  <button
                    type="button"
                    className="zvo-kbd qw-chrome-shortcut-key"
                    aria-label={`Change the shortcut for ${c.label}`}
                    data-recording={recording ? 'true' : undefined}
                    onClick={() => {
                      setCapturing(c.id);
                      setRefused(null);
                    }}
                    onBlur={() => recording && setCapturing(null)}
                    onKeyDown={(e) => onKey(c, e)}
                  >
                    {recording ? 'Press a key…' : binding === null ? 'Not set' : printChord(binding)}
                  </button>
                  {recording && refused !== null && (
                    <p className="zvo-alert zvo-alert-error" role="alert">
                      {refused}
                    </p>
                  )}
                  {problem !== null && (
                    <p className="zvo-alert zvo-alert-warning" role="alert">
                      {problem}
                    </p>
                  )}
                </div>
              </div>
            );
          })}
        </Group>
      ))}
    </>
  );
}

export { GROUP_ORDER };
