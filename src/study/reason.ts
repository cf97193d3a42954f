import { failureReason } from '../shared/app-state';

/** The error's own sentence, or "The core gave no reason." when it has none. */
export const reasonOf: (e: unknown) => string = failureReason;

/** The error's own message with no substitute (the notes rail's wording). */
export function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  if (e !== null && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string') return (e as { message: string }).message;
  return '';
}
