// The one registry of named commands, the live context they act through, and the
// user's shortcut overrides. The frame makes the window's registry and hands it down.
import { createContext, useContext, useSyncExternalStore } from 'react';
import type { Capabilities, OstraneApi } from '../client';
import type { AppView, Overlay, ReaderController, ShareDelivery } from '../shared/seams';
import type { ToastAction, ToastKind } from '../shared/toasts';
import { bindingRefusal } from './bindings';

export type CommandGroup = 'Bible' | 'Verse' | 'Annotate' | 'Topics' | 'View' | 'App';
export const GROUP_ORDER: readonly CommandGroup[] = ['Bible', 'Verse', 'Annotate', 'Topics', 'View', 'App'];

export type { ToastAction, ToastKind } from '../shared/toasts';

/** What the commands read of the reader: named facts, and the controller their runs call. */
export interface ReaderState {
  /** The reader is the view and no dialog but the palette is over it: its commands may act. */
  readonly active: boolean;
  /** The reader's verse cursor exists (read when asked: it moves without a render). */
  readonly hasCursor: boolean;
  /** The reader's place as text, or null before the first chapter. */
  readonly reference: string | null;
  /** What the reader's source can do. */
  readonly can: { readonly goTo: boolean; readonly copy: boolean; readonly share: boolean; readonly highlight: boolean };
  readonly controller: ReaderController | null;
}

export type Toast = (kind: ToastKind, message: string, action?: ToastAction) => void;

/** The frame's own services. */
export interface FrameServices {
  toast: Toast;
  open: (overlay: Overlay) => void;
  goToView: (view: AppView) => void | Promise<void>;
  toggleFocus: () => void;
  togglePanel: (panel: 'outline' | 'notesMargin') => void;
  stepTextSize: (direction: -1 | 0 | 1) => void;
  setPresentation: (presentation: 'study' | 'read') => void;
  toggleThemeMode: () => void;
  undoLatest: () => boolean;
}

/** The shell's services (file choosers, printing, windows, the share sheet). */
export interface ShellServices {
  exportAnnotations: () => Promise<void>;
  importAnnotations: () => Promise<void>;
  exportMarkdown: (scope: 'all' | 'book') => Promise<void>;
  print: () => Promise<void>;
  openPassageWindow: (reference: string) => Promise<unknown>;
  minimize: () => Promise<unknown>;
  zoom: () => Promise<unknown>;
  share: ShareDelivery;
}

/** The one live context: named state the preconditions read, and the services the runs call. */
export interface CommandContext {
  api: OstraneApi;
  capabilities: Capabilities;
  view: AppView;
  presentation: 'study' | 'read';
  /** A toast offers Undo. */
  undoArmed: boolean;
  reader: ReaderState;
  frame: FrameServices;
  shell: ShellServices;
}

export type MenuPath = 'File' | 'Edit' | 'View' | 'Bible' | 'Window' | 'Help';
export interface MenuPlace {
  path: MenuPath;
  order: number;
  separatorBefore?: boolean;
  macOnly?: boolean;
  paletteHidden?: boolean;
}

export interface Command {
  id: string;
  label: string;
  dynamicLabel?: (context: CommandContext) => string;
  group: CommandGroup;
  shortcut?: string;
  when?: (context: CommandContext) => boolean;
  run: (context: CommandContext) => unknown;
  menu?: MenuPlace;
}

/** Bindings that live beside a command's primary one and are never printed as its label. */
export const ALT_SHORTCUTS: Readonly<Record<string, readonly string[]>> = {
  'search.open': ['/'],
  'bible.back': ['mod+Shift+B'],
  'bible.forward': ['mod+Shift+G'],
  'view.outline': ['mod+Shift+O'],
  'view.notesMargin': ['mod+Shift+M'],
};

function offered(c: Command, ctx: CommandContext | null): boolean {
  if (c.when === undefined) return true;
  if (ctx === null) return false;
  try {
    return c.when(ctx);
  } catch (e) {
    console.error(`ostrane: the condition of "${c.id}" failed`, e);
    return false;
  }
}

/** A command's label, its dynamic one when a context can answer it. */
export function commandLabel(c: Command, ctx: CommandContext | null): string {
  if (c.dynamicLabel !== undefined && ctx !== null) {
    try {
      return c.dynamicLabel(ctx);
    } catch {
      return c.label;
    }
  }
  return c.label;
}

function runWith(c: Command, ctx: CommandContext): unknown {
  try {
    const result = c.run(ctx);
    if (result instanceof Promise) {
      result.catch((e: unknown) => console.error(`ostrane: the command "${c.id}" failed`, e));
    }
    return result;
  } catch (e) {
    console.error(`ostrane: the command "${c.id}" failed`, e);
    return undefined;
  }
}

export class CommandRegistry {
  private readonly commands = new Map<string, Command>();
  private readonly listeners = new Set<() => void>();
  private readonly providers = new Set<(query: string) => Command[]>();
  private ctx: CommandContext | null = null;
  private shortcutOverrides: Readonly<Record<string, unknown>> = {};
  private changes = 0;
  // Counts only what changes a binding or a label's key: registrations and the user's overrides.
  private bindingChanges = 0;

  private notify(): void {
    this.changes++;
    for (const l of Array.from(this.listeners)) {
      try {
        l();
      } catch (e) {
        console.error('ostrane: a command listener failed', e);
      }
    }
  }

  /** Bindings are checked before anything is registered: a table with a bad one registers nothing. */
  register = (list: readonly Command[]): (() => void) => {
    for (const c of list) {
      if (c.shortcut === undefined) continue;
      const refusal = bindingRefusal(c.shortcut);
      if (refusal !== null) throw new Error(`command "${c.id}": ${refusal}`);
    }
    for (const c of list) {
      this.commands.delete(c.id);
      this.commands.set(c.id, c);
    }
    this.bindingChanges++;
    this.notify();
    return () => {
      let changed = false;
      for (const c of list) {
        if (this.commands.get(c.id) === c) {
          this.commands.delete(c.id);
          changed = true;
        }
      }
      if (changed) {
        this.bindingChanges++;
        this.notify();
      }
    };
  };

  unregister = (id: string): void => {
    if (!this.commands.delete(id)) return;
    this.bindingChanges++;
    this.notify();
  };

  all = (): Command[] => Array.from(this.commands.values());

  get = (id: string): Command | undefined => this.commands.get(id);

  setContext = (next: CommandContext | null): void => {
    this.ctx = next;
    this.notify();
  };

  context = (): CommandContext | null => this.ctx;

  isOffered = (c: Command, ctx: CommandContext | null = this.ctx): boolean => offered(c, ctx);

  /** The rows whose condition passes now. */
  offered = (): Command[] => this.all().filter((c) => offered(c, this.ctx));

  label = (c: Command, ctx: CommandContext | null = this.ctx): string => commandLabel(c, ctx);

  /** Runs a command without consulting its condition; nothing for an unknown id or without a context. */
  run = (id: string): unknown => {
    const c = this.commands.get(id);
    if (c === undefined || this.ctx === null) return undefined;
    return runWith(c, this.ctx);
  };

  /** Runs an object the palette holds (a dynamic row is in no registry). */
  runRow = (c: Command): unknown => {
    if (this.ctx === null) return undefined;
    return runWith(c, this.ctx);
  };

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  version = (): number => this.changes;

  bindingsVersion = (): number => this.bindingChanges;

  addProvider = (provider: (query: string) => Command[]): (() => void) => {
    this.providers.add(provider);
    return () => {
      this.providers.delete(provider);
    };
  };

  dynamic = (query: string): Command[] => {
    const out: Command[] = [];
    for (const p of Array.from(this.providers)) {
      try {
        const rows = p(query);
        if (Array.isArray(rows)) out.push(...rows);
      } catch (e) {
        console.error('ostrane: a palette row provider failed', e);
      }
    }
    return out;
  };

  setOverrides = (next: Readonly<Record<string, unknown>> | null | undefined): void => {
    this.shortcutOverrides = next !== null && typeof next === 'object' && !Array.isArray(next) ? next : {};
    this.bindingChanges++;
    this.notify();
  };

  overrides = (): Readonly<Record<string, unknown>> => this.shortcutOverrides;

  /** Tells every listener the offered rows may have changed (a dynamic row settled). */
  changed = (): void => this.notify();
}

const RegistryContext = createContext<CommandRegistry | null>(null);

export const CommandRegistryProvider = RegistryContext.Provider;

export function useCommandRegistry(): CommandRegistry {
  const registry = useContext(RegistryContext);
  if (registry === null) throw new Error('the commands need the frame’s CommandRegistryProvider');
  return registry;
}

/** Runs a command by id through the window's registry, without consulting its condition. */
export function useRunCommand(): (id: string) => unknown {
  return useCommandRegistry().run;
}

/** The live, condition-filtered list; re-renders on every registration change and new context. */
export function useCommands(): Command[] {
  const registry = useCommandRegistry();
  useSyncExternalStore(registry.subscribe, registry.version, registry.version);
  return registry.offered();
}

export function useRegistryVersion(): number {
  const registry = useCommandRegistry();
  return useSyncExternalStore(registry.subscribe, registry.version, registry.version);
}

/** Renders again when a binding may have changed, not when the context did (a cursor move). */
export function useBindingsVersion(): number {
  const registry = useCommandRegistry();
  return useSyncExternalStore(registry.subscribe, registry.bindingsVersion, registry.bindingsVersion);
}

/** Whether one command is offered now; renders again only when that answer changes. */
export function useOffered(id: string): boolean {
  const registry = useCommandRegistry();
  const read = () => {
    const c = registry.get(id);
    return c !== undefined && registry.isOffered(c);
  };
  return useSyncExternalStore(registry.subscribe, read, read);
}
