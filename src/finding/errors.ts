import { messageOf } from '../study/reason';

/** The refusal's own message, or the words for a refusal that gave none. */
export function errorMessage(e: unknown): string {
  const m = messageOf(e);
  return m === '' ? 'the core gave no reason' : m;
}
