/** The one error type the front end catches from the native side. */
export class ApiError extends Error {
  readonly code: string;
  readonly detail: string | null;

  constructor(code: string, message: string, detail: string | null = null) {
    super(message);
    this.name = 'ApiError';
    this.code = code;
    this.detail = detail;
  }
}

/** A structured rejection: an object whose code and message are strings. */
export interface CoreErrorShape {
  code: string;
  message: string;
  detail?: string | null;
}

function isCoreErrorShape(value: unknown): value is CoreErrorShape {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.code === 'string' && typeof v.message === 'string';
}

function describe(value: unknown): string {
  if (typeof value === 'string') return value;
  try {
    return String(value);
  } catch {
    // An object whose conversion throws (no prototype, hostile toString) still needs a sentence.
    return Object.prototype.toString.call(value);
  }
}

export function toApiError(rejection: unknown): ApiError {
  if (rejection instanceof ApiError) return rejection;
  if (isCoreErrorShape(rejection)) {
    const detail = (rejection as { detail?: unknown }).detail;
    return new ApiError(rejection.code, rejection.message, typeof detail === 'string' ? detail : null);
  }
  return new ApiError('internal', describe(rejection), null);
}
