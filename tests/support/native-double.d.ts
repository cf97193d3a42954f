export interface NativeCall {
  name: string;
  args: unknown;
}

export interface NativeDoubleOptions {
  label?: unknown;
  store?: Record<string, unknown>;
  responders?: Record<string, unknown>;
}

export interface NativeDouble {
  calls: NativeCall[];
  responders: Record<string, unknown>;
  storeData: Map<string, unknown>;
  emit(event: string, payload: unknown, target?: string | null): void;
  listenerCount(event: string): number;
  listenerTargets(event: string): (string | null)[];
}

export function installNativeDouble(target: object, options?: NativeDoubleOptions): NativeDouble;
