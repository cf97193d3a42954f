// The page-side API that the desktop shell injects into every page of the application.
// Nothing outside src/client reads it; everything else goes through the client's functions.

export interface NativeEventMessage {
  event: string;
  id: number;
  payload: unknown;
}

export type NativeUnlisten = () => void;

export interface NativeEventTarget {
  kind: 'WebviewWindow';
  label: string;
}

export interface NativeStore {
  readonly path: string;
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<unknown>;
  entries(): Promise<unknown>;
  save(): Promise<unknown>;
}

export interface NativeDialogFilter {
  name: string;
  extensions: string[];
}

export interface NativeOpenOptions {
  multiple?: boolean;
  directory?: boolean;
  filters?: NativeDialogFilter[];
}

export interface NativeSaveOptions {
  defaultPath?: string;
}

export interface NativePageApi {
  invoke(name: string, args?: unknown): Promise<unknown>;
  event: {
    listen(
      event: string,
      handler: (message: NativeEventMessage) => void,
      options?: { target?: NativeEventTarget },
    ): Promise<NativeUnlisten>;
  };
  window: {
    label: unknown;
    minimize(): Promise<unknown>;
    toggleMaximize(): Promise<unknown>;
  };
  store: {
    load(path: string): Promise<NativeStore>;
  };
  dialog: {
    open(options: NativeOpenOptions): Promise<unknown>;
    save(options: NativeSaveOptions): Promise<unknown>;
  };
  opener: {
    openUrl(url: string): Promise<unknown>;
  };
  webview: {
    print(): Promise<unknown>;
  };
}

declare global {
  interface Window {
    __OSTRANE__?: NativePageApi;
  }
}

/** The injected API, or null when the page runs outside the shell. */
export function nativeApi(): NativePageApi | null {
  if (typeof window === 'undefined') return null;
  const api = window.__OSTRANE__;
  return api !== undefined && api !== null && typeof api === 'object' ? api : null;
}
