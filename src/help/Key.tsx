import { printChord } from '../commands/bindings';
import { useBindingsVersion, useCommandRegistry, type CommandRegistry } from '../commands/registry';
import { effectiveShortcut } from '../commands/shortcuts';
import { useCoarsePointer } from '../shared/layout';

/** A command's binding in force (the user's override where set), or null: unknown or unbound. */
export function effectiveChord(registry: CommandRegistry, id: string): string | null {
  const c = registry.get(id);
  if (c === undefined) return null;
  const binding = effectiveShortcut(c, registry.overrides());
  return binding === null ? null : printChord(binding);
}

/** A key chip naming a command's binding in force; nothing under a coarse pointer or without one. */
export function Key({ id }: { id: string }) {
  const registry = useCommandRegistry();
  useBindingsVersion();
  const coarse = useCoarsePointer();
  const chord = coarse ? null : effectiveChord(registry, id);
  if (chord === null) return null;
  return (
    <>
      {' '}
      <kbd className="zvo-kbd">{chord}</kbd>
    </>
  );
}

/** A named key ("Enter", "Shift", "J") drawn as a chip; hidden under a coarse pointer. */
export function NamedKey({ name }: { name: string }) {
  if (useCoarsePointer()) return null;
  return <kbd className="zvo-kbd">{name}</kbd>;
}
