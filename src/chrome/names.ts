// Accessible names that announce a command's key: the binding in force, never a stale default.
import { useBindingsVersion, useCommandRegistry } from '../commands/registry';
import { effectiveChord } from '../help/Key';

/** "Search (Ctrl+F)" with a keyboard; the bare name under a coarse pointer or without a binding. Renders again when a binding changes. */
export function useKeyedName(): (name: string, commandId: string, coarse: boolean) => string {
  const registry = useCommandRegistry();
  useBindingsVersion();
  return (name, commandId, coarse) => {
    if (coarse) return name;
    const chord = effectiveChord(registry, commandId);
    return chord === null ? name : `${name} (${chord})`;
  };
}
