// The global keyboard dispatcher: the first offered command whose binding matches claims the press.
import { useEffect, useRef } from 'react';
import { eventMatchesShortcut, isBareShortcut, isKeyConsumingControl, isTextEditingChord, isTypingTarget } from './bindings';
import type { CommandRegistry } from './registry';
import { bindingsFor } from './shortcuts';

type Overrides = Readonly<Record<string, unknown>>;

/** Handles one key press; answers the id it ran, or null. */
export function dispatchKey(registry: CommandRegistry, event: KeyboardEvent, overrides: Overrides, focused: Element | null = document.activeElement): string | null {
  if (event.defaultPrevented) return null;
  const typing = isTypingTarget(focused);
  for (const c of registry.offered()) {
    for (const binding of bindingsFor(c, overrides)) {
      if (!eventMatchesShortcut(event, binding)) continue;
      const bare = isBareShortcut(binding);
      if ((bare || isTextEditingChord(binding)) && typing) continue;
      if (bare && isKeyConsumingControl(focused, event.key)) continue;
      event.preventDefault();
      registry.run(c.id);
      return c.id;
    }
  }
  return null;
}

/** Installs the dispatcher on the window for as long as the caller is mounted. */
export function useGlobalShortcuts(registry: CommandRegistry, overrides: Overrides, target: Window | null = typeof window === 'undefined' ? null : window): void {
  const latest = useRef(overrides);
  latest.current = overrides;
  useEffect(() => {
    if (target === null) return;
    const onKey = (e: KeyboardEvent) => {
      dispatchKey(registry, e, latest.current);
    };
    target.addEventListener('keydown', onKey);
    return () => target.removeEventListener('keydown', onKey);
  }, [registry, target]);
}
