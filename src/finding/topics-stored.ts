// The writes and list reads of the shared topical memory, which only the Topics screens make.
import { isNum, storage } from './topics-shared';

export function writeStored(key: string, value: unknown): boolean {
  try {
    const s = storage();
    if (s === null) return false;
    s.setItem(key, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}

export const nums = (v: unknown): number[] => (Array.isArray(v) ? v.filter(isNum) : []);
export const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
