// The one registry of named commands, the live context they act through, and the
// user's shortcut overrides.
import { useSyncExternalStore } from 'react';
import type { Capabilities, OstraneApi } from '../client';
import type { AppView, Overlay, ReaderController, ShareDelivery } from '../shared/seams';
import { bindingRefusal } from './bindings';

export type CommandGroup = 'Bible' | 'Verse' | 'Annotate' | 'Topics' | 'View' | 'App';
export const GROUP_ORDER: readonly CommandGroup[] = ['Bible', 'Verse', 'Annotate', 'Topics', 'View', 'App'];

export type ToastKind = 'info' | 'success' | 'warning' | 'error';
export interface ToastAction {
  label: string;
  onClick: () => void;
}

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

/** The frame's own services. */
export interface FrameServices {
  toast: (kind: ToastKind, message: string, action?: ToastAction) => void;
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

const commands = new Map<string, Command>();
const listeners = new Set<() => void>();
let context: CommandContext | null = null;
let overrides: Readonly<Record<string, unknown>> = {};
let version = 0;
// Counts only what changes a binding or a label's key: registrations and the user's overrides.
let bindingsVersion = 0;
const providers = new Set<(query: string) => Command[]>();

function notify(): void {
  version++;
  for (const l of Array.from(listeners)) {
    try {
      l();
    } catch (e) {
      console.error('ostrane: a command listener failed', e);
    }
  }
}

export function registerCommands(list: readonly Command[]): () => void {
  for (const c of list) {
    if (c.shortcut === undefined) continue;
    const refusal = bindingRefusal(c.shortcut);
    if (refusal !== null) throw new Error(`command "${c.id}": ${refusal}`);
  }
  for (const c of list) {
    commands.delete(c.id);
    commands.set(c.id, c);
  }
  bindingsVersion++;
  notify();
  return () => {
    let changed = false;
    for (const c of list) {
      if (commands.get(c.id) === c) {
        commands.delete(c.id);
        changed = true;
      }
    }
    if (changed) {
      bindingsVersion++;
      notify();
    }
  };
}

export function unregisterCommand(id: string): void {
  if (!commands.delete(id)) return;
  bindingsVersion++;
  notify();
}

export function getAllCommands(): Command[] {
  return Array.from(commands.values());
}

export function getCommand(id: string): Command | undefined {
  return commands.get(id);
}

export function setCommandContext(next: CommandContext | null): void {
  context = next;
  notify();
}

export function getCommandContext(): CommandContext | null {
  return context;
}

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

export function isOffered(c: Command, ctx: CommandContext | null = context): boolean {
  return offered(c, ctx);
}

export function getCommands(): Command[] {
  return getAllCommands().filter((c) => offered(c, context));
}

export function commandLabel(c: Command, ctx: CommandContext | null = context): string {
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

/** Runs a command without consulting its condition; nothing for an unknown id or without a context. */
export function runCommand(id: string): unknown {
  const c = commands.get(id);
  if (c === undefined || context === null) return undefined;
  return runWith(c, context);
}

/** Runs an object the palette holds (a dynamic row is in no registry). */
export function runPaletteCommand(c: Command): unknown {
  if (context === null) return undefined;
  return runWith(c, context);
}

export function subscribeCommands(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function registryVersion(): number {
  return version;
}

/** The live, condition-filtered list; re-renders on every registration change and new context. */
export function useCommands(): Command[] {
  useSyncExternalStore(subscribeCommands, registryVersion, registryVersion);
  return getCommands();
}

export function useRegistryVersion(): number {
  return useSyncExternalStore(subscribeCommands, registryVersion, registryVersion);
}

/** Renders again when a binding may have changed, not when the context did (a cursor move). */
export function useBindingsVersion(): number {
  return useSyncExternalStore(subscribeCommands, () => bindingsVersion, () => bindingsVersion);
}

/** Whether one command is offered now; renders again only when that answer changes. */
export function useOffered(id: string): boolean {
  const read = () => {
    const c = commands.get(id);
    return c !== undefined && offered(c, context);
  };
  return useSyncExternalStore(subscribeCommands, read, read);
}

export function registerDynamicProvider(provider: (query: string) => Command[]): () => void {
  providers.add(provider);
  return () => {
    providers.delete(provider);
  };
}

export function getDynamicCommands(query: string): Command[] {
  const out: Command[] = [];
  for (const p of Array.from(providers)) {
    try {
      const rows = p(query);
      if (Array.isArray(rows)) out.push(...rows);
    } catch (e) {
      console.error('ostrane: a palette row provider failed', e);
    }
  }
  return out;
}

export function setShortcutOverrides(next: Readonly<Record<string, unknown>> | null | undefined): void {
  overrides = next !== null && typeof next === 'object' && !Array.isArray(next) ? next : {};
  bindingsVersion++;
  notify();
}

export function getShortcutOverrides(): Readonly<Record<string, unknown>> {
  return overrides;
}

export function resetRegistryForTests(): void {
  commands.clear();
  providers.clear();
  context = null;
  overrides = {};
  bindingsVersion++;
  notify();
}

/** Tells every listener the offered rows may have changed (a dynamic row settled). */
export function notifyCommandsChanged(): void {
  notify();
}
