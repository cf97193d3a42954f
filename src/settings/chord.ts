// Turning a recorded key press into a binding, and deciding whether it may be saved.
import { bindingRefusal, printChord } from '../commands/bindings';
import { commandLabel, type Command } from '../commands/registry';
import { alreadyBoundSentence, shortcutAlreadyBound } from '../commands/shortcuts';

const MODIFIERS = new Set(['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'AltGraph', 'OS']);

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** "mod", "Shift", "alt" and the key's own name joined by "+", or null for a modifier alone. */
export function chordCandidate(e: KeyPress): string | null {
  if (MODIFIERS.has(e.key)) return null;
  const key = e.key === ' ' ? 'Space' : e.key === '+' ? '+' : e.key;
  const parts: string[] = [];
  if (e.ctrlKey || e.metaKey) parts.push('mod');
  if (e.shiftKey) parts.push('Shift');
  if (e.altKey) parts.push('alt');
  parts.push(key.length === 1 ? key.toLowerCase() : key);
  return parts.join('+');
}

/** The sentence refusing a candidate, in order: not a chord, taken by the platform, bound elsewhere. */
export function chordRefusal(
  candidate: string,
  c: Command,
  all: readonly Command[],
  overrides: Readonly<Record<string, unknown>>,
  labelOf: (c: Command) => string = (other) => commandLabel(other, null),
): string | null {
  const malformed = bindingRefusal(candidate);
  if (malformed !== null) return malformed;
  // The platform reserves no chord off macOS.
  const other = shortcutAlreadyBound(candidate, c, all, overrides);
  if (other !== null) return alreadyBoundSentence(printChord(candidate), labelOf(other));
  return null;
}
