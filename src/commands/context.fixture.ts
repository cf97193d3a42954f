// A command context for tests: every service a spy, the reader given as a partial controller.
import { createElement, type ReactElement, type ReactNode } from 'react';
import { vi } from 'vitest';
import type { ReaderController } from '../shared/seams';
import { CommandRegistryProvider, type CommandContext, type CommandRegistry, type FrameServices, type ShellServices } from './registry';
import type { WiringInputs } from './wiring';
import { UndoClock } from '../shared/undo-clock';

export interface ContextParts extends Partial<Omit<CommandContext, 'reader' | 'frame' | 'shell'>> {
  /** The reader's controller; absent: no reader. */
  controller?: Partial<ReaderController>;
  /** Whether the reader's commands may act (default: a controller is there). */
  active?: boolean;
  frame?: Partial<FrameServices>;
  shell?: Partial<ShellServices>;
}

export function testContext(parts: ContextParts = {}): CommandContext {
  const { controller, active, frame, shell, ...rest } = parts;
  const c = (controller ?? null) as ReaderController | null;
  return {
    api: {} as CommandContext['api'],
    capabilities: { windows: true, filesystem: true, print: true, share: false } as CommandContext['capabilities'],
    view: 'reader',
    presentation: 'study',
    undoArmed: false,
    reader: {
      active: active ?? c !== null,
      get hasCursor() {
        return c?.hasCursor?.() ?? false;
      },
      get reference() {
        return c?.currentReference?.() ?? null;
      },
      can: { goTo: c?.goTo !== undefined, copy: c?.copyWithReference !== undefined, share: c?.share !== undefined, highlight: c?.highlight !== undefined },
      controller: c,
    },
    frame: {
      toast: vi.fn(),
      open: vi.fn(),
      goToView: vi.fn(),
      toggleFocus: vi.fn(),
      togglePanel: vi.fn(),
      stepTextSize: vi.fn(),
      setPresentation: vi.fn(),
      toggleThemeMode: vi.fn(),
      undoLatest: vi.fn(() => false),
      ...frame,
    },
    shell: {
      exportAnnotations: vi.fn(),
      importAnnotations: vi.fn(),
      exportMarkdown: vi.fn(),
      print: vi.fn(),
      openPassageWindow: vi.fn(),
      minimize: vi.fn(),
      zoom: vi.fn(),
      share: vi.fn(),
      ...shell,
    } as ShellServices,
    ...rest,
  };
}

/** The live context's inputs with nothing open; `over` replaces parts. */
export const wiringInputs = (over: Partial<WiringInputs> = {}): WiringInputs => ({
  api: {} as WiringInputs['api'],
  commands: [],
  toast: () => undefined,
  setOverlay: () => undefined,
  goToView: () => undefined,
  currentView: 'reader',
  modalOpen: false,
  toggleFocus: () => undefined,
  undoArmed: false,
  undoLatest: () => false,
  undoClock: new UndoClock(),
  effectiveMode: 'light',
  setMode: () => undefined,
  togglePanel: () => undefined,
  stepTextSize: () => undefined,
  presentation: 'study',
  setPresentation: () => undefined,
  overrides: {},
  reader: null,
  ...over,
});

export const WIRING_CAPS = { windows: true, filesystem: true, print: true, share: false } as CommandContext['capabilities'];

/** Wraps a rendered tree in the given registry, as the frame does. */
export function registryWrapper(registry: CommandRegistry): (props: { children: ReactNode }) => ReactElement {
  return ({ children }) => createElement(CommandRegistryProvider, { value: registry }, children);
}
