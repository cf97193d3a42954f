// Connects the registry to the frame, the native menu and the shell: builds the one live
// context, gives the shell-bound commands their bodies, and keeps the menu in step.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import {
  getCapabilities,
  minimizeThisWindow,
  openWindow,
  shareText,
  subscribeMenuCommands,
  syncMenuEnabled,
  syncMenuShortcuts,
  type Capabilities,
  type OstraneApi,
  toggleMaximizeThisWindow,
} from '../client';
import { loadOnce } from '../shared/lazy-screen';
import type { AppView, Overlay, PreparePrint, ReaderController } from '../shared/seams';
import { useGlobalShortcuts } from './dispatcher';
import type { UndoClock } from '../shared/undo-clock';
import type { Command, CommandContext, CommandRegistry, ReaderState, Toast } from './registry';
import { overridesForShell, refusedOverrides } from './shortcuts';
import { performMenuUndo, UNDO_COMMAND_ID, watchNativeTextUndo } from './undo';

export interface ShellBodies {
  exportAnnotations: () => Promise<void>;
  importAnnotations: () => Promise<void>;
  exportMarkdown: (scope: 'all' | 'book') => Promise<void>;
  print: () => Promise<void>;
}

// The file choosers, the annotation files and printing load with the first such command, or at idle.
export const loadShellBodies = loadOnce(() => import('./shell-bodies'));

/** The shell-bound bodies, each loading its code first: a command run before it arrived runs once it has. */
export function laterShellBodies(
  api: OstraneApi,
  toast: Toast,
  preparePrint: PreparePrint | undefined,
  load: () => Promise<Pick<typeof import('./shell-bodies'), 'shellBodies'>> = loadShellBodies,
): ShellBodies {
  const made = loadOnce(() => load().then((m) => m.shellBodies(api, toast, preparePrint)));
  return {
    exportAnnotations: () => made().then((b) => b.exportAnnotations()),
    importAnnotations: () => made().then((b) => b.importAnnotations()),
    exportMarkdown: (scope) => made().then((b) => b.exportMarkdown(scope)),
    print: () => made().then((b) => b.print()),
  };
}

export interface ViewSwitches {
  setOverlay: (o: Overlay) => void;
  setView: (view: AppView) => void;
  windows: boolean;
  columns: number;
  openWindow: typeof openWindow;
  /** The view shown when the command ran. */
  currentView?: AppView;
}

/** Notes opens the Library's tab; Topics opens its own window when there is room, else the view. */
export async function goToViewWith(target: AppView, s: ViewSwitches): Promise<void> {
  if (target === 'notes') {
    s.setOverlay({ kind: 'notes' });
    return;
  }
  s.setOverlay({ kind: 'none' });
  if (target !== 'topics' || !s.windows || s.columns < 2) {
    s.setView(target);
    return;
  }
  let label: string | null = null;
  try {
    label = await s.openWindow({ kind: 'topics' });
  } catch {
    label = null;
  }
  if (label === null) s.setView('topics');
  // The index now stands in its own window: this one stops showing it as its current view.
  else if (s.currentView === 'topics') s.setView('reader');
}

/** Every menu command: true when its condition passes; empty while there is no context. */
export function menuEnablement(registry: CommandRegistry): Record<string, boolean> {
  const ctx = registry.context();
  const out: Record<string, boolean> = {};
  if (ctx === null) return out;
  for (const c of registry.all()) {
    if (c.menu === undefined) continue;
    out[c.id] = registry.isOffered(c, ctx);
  }
  return out;
}

/** A menu click is explicit intent: it runs even when the condition says no. */
export function runMenuCommand(registry: CommandRegistry, id: string): void {
  const c = registry.get(id);
  const ctx = registry.context();
  if (c === undefined || ctx === null) return;
  try {
    const r = c.run(ctx);
    if (r instanceof Promise) r.catch((e: unknown) => console.error(`ostrane: the command "${id}" failed`, e));
  } catch (e) {
    console.error(`ostrane: the command "${id}" failed`, e);
  }
}

export interface WiringInputs {
  api: OstraneApi;
  /** The rows to register, every area's. */
  commands: readonly Command[];
  toast: Toast;
  setOverlay: (o: Overlay) => void;
  goToView: (view: AppView) => void | Promise<void>;
  currentView: AppView;
  /** True while any modal other than the palette is open (the reader's commands rest). */
  modalOpen: boolean;
  toggleFocus: () => void;
  undoArmed: boolean;
  undoLatest: () => boolean;
  /** The window's undo clock, shared with the toasts' Undo buttons. */
  undoClock: UndoClock;
  effectiveMode: 'light' | 'dark';
  setMode: (mode: 'light' | 'dark') => void;
  togglePanel: (panel: 'outline' | 'notesMargin') => void;
  stepTextSize: (direction: -1 | 0 | 1) => void;
  presentation: 'study' | 'read';
  setPresentation: (p: 'study' | 'read') => void;
  overrides: Readonly<Record<string, unknown>>;
  reader: ReaderController | null;
  preparePrint?: PreparePrint;
}

function readerState(reader: ReaderController | null, active: boolean): ReaderState {
  return {
    active: active && reader !== null,
    get hasCursor() {
      return reader !== null && reader.hasCursor();
    },
    get reference() {
      return reader?.currentReference() ?? null;
    },
    can: {
      goTo: reader?.goTo !== undefined,
      copy: reader?.copyWithReference !== undefined,
      share: reader?.share !== undefined,
      highlight: reader?.highlight !== undefined,
    },
    controller: reader,
  };
}

/** The shell's share sheet, answered "shared" once it has taken the text. */
const shellShare = (text: string) => shareText(text).then(() => 'shared' as const);

export function buildContext(inputs: WiringInputs, capabilities: Capabilities = getCapabilities()): CommandContext {
  const { api, toast, setOverlay } = inputs;
  const bodies = laterShellBodies(api, toast, inputs.preparePrint);
  return {
    api,
    capabilities,
    view: inputs.currentView,
    presentation: inputs.presentation,
    undoArmed: inputs.undoArmed,
    reader: readerState(inputs.reader, inputs.currentView === 'reader' && !inputs.modalOpen),
    frame: {
      toast,
      open: setOverlay,
      goToView: inputs.goToView,
      toggleFocus: inputs.toggleFocus,
      togglePanel: inputs.togglePanel,
      stepTextSize: inputs.stepTextSize,
      setPresentation: inputs.setPresentation,
      toggleThemeMode: () => inputs.setMode(inputs.effectiveMode === 'dark' ? 'light' : 'dark'),
      undoLatest: inputs.undoLatest,
    },
    shell: {
      ...bodies,
      openPassageWindow: (ref) => openWindow({ kind: 'passage', ref, title: ref }),
      minimize: () => minimizeThisWindow(),
      zoom: () => toggleMaximizeThisWindow(),
      share: shellShare,
    },
  };
}

/**
 * Mounted once by the frame: registers the table, fills the context and keeps the shell in step.
 * Answers a function that rebuilds the context from the same inputs, for a change the conditions
 * read that no input shows (the verse cursor moved): no render, and IPC only if a row changes.
 */
export function useCommandWiring(registry: CommandRegistry, inputs: WiringInputs): () => void {
  const latest = useRef(inputs);
  latest.current = inputs;

  const commands = inputs.commands;
  useEffect(() => {
    const remove = registry.register(commands);
    return () => {
      remove();
      registry.setContext(null);
    };
  }, [registry, commands]);

  const ctx = useMemo(
    () => buildContext(inputs),
    [
      inputs.api,
      inputs.toast,
      inputs.setOverlay,
      inputs.goToView,
      inputs.currentView,
      inputs.modalOpen,
      inputs.toggleFocus,
      inputs.undoArmed,
      inputs.undoLatest,
      inputs.effectiveMode,
      inputs.setMode,
      inputs.togglePanel,
      inputs.stepTextSize,
      inputs.presentation,
      inputs.setPresentation,
      inputs.reader,
      inputs.preparePrint,
    ],
  );
  useEffect(() => {
    registry.setContext(ctx);
  }, [registry, ctx]);

  // The menu's enabled rows: one call per actual change.
  useEffect(() => {
    let lastSent = '';
    const send = () => {
      const map = menuEnablement(registry);
      const text = JSON.stringify(map);
      if (text === lastSent) return;
      lastSent = text;
      void syncMenuEnabled(map);
    };
    send();
    return registry.subscribe(send);
  }, [registry]);

  // Accelerators and the keyboard follow the saved overrides.
  const overrides = inputs.overrides;
  useEffect(() => {
    registry.setOverrides(overrides);
    void syncMenuShortcuts(overridesForShell(overrides));
    for (const id of refusedOverrides(overrides)) {
      latest.current.toast('warning', `The saved shortcut for ${id} cannot be used, so that command has none.`);
    }
  }, [registry, overrides]);

  const clock = inputs.undoClock;
  useEffect(() => watchNativeTextUndo(clock, document), [clock]);

  useEffect(
    () =>
      subscribeMenuCommands((id) => {
        if (id === UNDO_COMMAND_ID) performMenuUndo(latest.current.undoClock, () => latest.current.undoLatest());
        else runMenuCommand(registry, id);
      }),
    [registry],
  );

  useGlobalShortcuts(registry, overrides);

  return useCallback(() => {
    if (registry.context() !== null) registry.setContext(buildContext(latest.current));
  }, [registry]);
}

