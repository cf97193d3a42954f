// Accessible names that announce a command's key: the binding in force, never a stale default.
import { effectiveChord } from '../help/Key';

/** "Search (Ctrl+F)" with a keyboard; the bare name under a coarse pointer or without a binding. */
export function keyedName(name: string, commandId: string, coarse: boolean): string {
  if (coarse) return name;
  const chord = effectiveChord(commandId);
  return chord === null ? name : `${name} (${chord})`;
}
