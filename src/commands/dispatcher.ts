// The global keyboard dispatcher: the first offered command whose binding matches claims the press.
import { useEffect, useRef } from 'react';
import { eventMatchesShortcut, isBareShortcut, isKeyConsumingControl, isTextEditingChord, isTypingTarget } from './bindings';
import { getCommands, runCommand } from './registry';
import { bindingsFor } from './shortcuts';

type Overrides = Readonly<Record<string, unknown>>;

/** Handles one key press; answers the id it ran, or null. */
export function dispatchKey(event: KeyboardEvent, overrides: Overrides, focused: Element | null = document.activeElement): string | null {
  if (event.defaultPrevented) return null;
  const typing = isTypingTarget(focused);
  for (const c of getCommands()) {
    for (const binding of bindingsFor(c, overrides)) {
      if (!eventMatchesShortcut(event, binding)) continue;
      const bare = isBareShortcut(binding);
      if ((bare || isTextEditingChord(binding)) && typing) continue;
      if (bare && isKeyConsumingControl(focused, event.key)) continue;
      event.preventDefault();
      runCommand(c.id);
      return c.id;
    }
  }
  return null;
}

/** Installs the dispatcher on the window for as long as the caller is mounted. */
export function useGlobalShortcuts(overrides: Overrides, target: Window | null = typeof window === 'undefined' ? null : window): void {
  const latest = useRef(overrides);
  latest.current = overrides;
  useEffect(() => {
    if (target === null) return;
    const onKey = (e: KeyboardEvent) => {
      dispatchKey(e, latest.current);
    };
    target.addEventListener('keydown', onKey);
    return () => target.removeEventListener('keydown', onKey);
  }, [target]);
}
