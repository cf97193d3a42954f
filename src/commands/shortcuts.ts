// The binding in force for a command, with the user's overrides and the alternates.
import { bindingRefusal, physicalChord } from './bindings';
import { ALT_SHORTCUTS, type Command } from './registry';

type Overrides = Readonly<Record<string, unknown>>;

/** A text entry for the command, or undefined (no entry, or one that is not text: only a hand-edited file holds that). */
function entryFor(id: string, overrides: Overrides): string | undefined {
  if (!Object.prototype.hasOwnProperty.call(overrides, id)) return undefined;
  const value = overrides[id];
  return typeof value === 'string' ? value : undefined;
}

const warned = new Set<string>();

export function effectiveShortcut(c: Command, overrides: Overrides): string | null {
  const entry = entryFor(c.id, overrides);
  if (entry === undefined) return c.shortcut ?? null;
  if (entry === '') return null;
  const refusal = bindingRefusal(entry);
  if (refusal !== null) {
    const line = `ostrane: ignoring the saved shortcut for "${c.id}" — ${refusal}`;
    if (!warned.has(line)) {
      warned.add(line);
      console.warn(line);
    }
    return null;
  }
  return entry;
}

/** Every binding the command answers to: the one in force, then the usable alternates. */
export function bindingsFor(c: Command, overrides: Overrides): string[] {
  const entry = entryFor(c.id, overrides);
  if (entry !== undefined && (entry === '' || bindingRefusal(entry) !== null)) return [];
  const out: string[] = [];
  const primary = effectiveShortcut(c, overrides);
  if (primary !== null) out.push(primary);
  for (const alt of ALT_SHORTCUTS[c.id] ?? []) {
    if (bindingRefusal(alt) === null) out.push(alt);
  }
  return out;
}

/** The other command a candidate binding would collide with, under either resolution, or null. */
export function shortcutAlreadyBound(candidate: string, c: Command, all: readonly Command[], overrides: Overrides): Command | null {
  for (const mac of [true, false]) {
    const chord = physicalChord(candidate, mac);
    for (const other of all) {
      if (other.id === c.id) continue;
      if (bindingsFor(other, overrides).some((b) => physicalChord(b, mac) === chord)) return other;
    }
  }
  return null;
}

export function alreadyBoundSentence(printedCandidate: string, label: string): string {
  // A label that ends in an ellipsis or a full stop ends the sentence itself.
  return `"${printedCandidate}" is already bound to ${label}${/[.…]$/.test(label) ? '' : '.'}`;
}

export function shortcutProblem(c: Command, overrides: Overrides): string | null {
  const entry = entryFor(c.id, overrides);
  if (entry === undefined || entry === '') return null;
  const refusal = bindingRefusal(entry);
  return refusal === null ? null : `The saved shortcut cannot be used, so this command has none. ${refusal}`;
}

/** The map sent to the shell: a refused binding travels as "" so the menu never shows a chord the page ignores. */
export function overridesForShell(overrides: Overrides): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [id, value] of Object.entries(overrides)) {
    if (typeof value !== 'string') continue;
    out[id] = value !== '' && bindingRefusal(value) !== null ? '' : value;
  }
  return out;
}

/** Non-empty saved bindings that are refused, for the warning toasts. */
export function refusedOverrides(overrides: Overrides): string[] {
  return Object.entries(overrides)
    .filter(([, v]) => typeof v === 'string' && v !== '' && bindingRefusal(v) !== null)
    .map(([id]) => id);
}
