export interface NativeCall {
  name: string;
  /** The arguments as the native side received them: parsed from the JSON text, {} when none were given, null for bytes. */
  args: unknown;
}

export interface NativeDoubleOptions {
  label?: unknown;
  store?: Record<string, unknown>;
  /** Command name to a value or a function of the parsed arguments (its result may be a promise). */
  responders?: Record<string, unknown>;
  /** In a browser page: the name of a page function (name, argsText) → reply text for commands without a responder. */
  forward?: string;
}

export interface NativeDouble {
  calls: NativeCall[];
  responders: Record<string, unknown>;
  storeData: Map<string, unknown>;
  /** Sends an event as the native side does; the promise settles once it has been delivered. */
  emit(event: string, payload: unknown, target?: string | null): Promise<void>;
  listenerCount(event: string): number;
  listenerTargets(event: string): (string | null)[];
}

export const REQUIRED_KEYS: Record<string, readonly string[]>;

export function installNativeDouble(target: object, options?: NativeDoubleOptions): NativeDouble;

/** The double as an init script for a browser page; options must be JSON values. */
export function nativeDoubleScript(options?: Omit<NativeDoubleOptions, 'responders'> & { responders?: Record<string, unknown> }): string;
