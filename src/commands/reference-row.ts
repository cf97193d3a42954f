// The palette's one dynamic row: "Go to “jn 3:16”" once the engine says the text is a reference.
import type { VerseId } from '../client';
import type { Command } from './registry';

export const REFERENCE_ROW_ID = 'bible.goToReference';

export interface ReferenceProvider {
  provider: (query: string) => Command[];
  dispose: () => void;
}

export function createReferenceProvider(options: {
  resolveReference: (text: string) => Promise<VerseId | null>;
  goTo: (text: string) => unknown;
  onSettled: () => void;
}): ReferenceProvider {
  let cache: { query: string; verdict: boolean } | null = null;
  let asking: string | null = null;
  let disposed = false;

  const provider = (query: string): Command[] => {
    const text = query.trim();
    if (text === '' || disposed) return [];
    if (cache !== null && cache.query === text) {
      if (!cache.verdict) return [];
      return [{ id: REFERENCE_ROW_ID, label: `Go to “${text}”`, group: 'Bible', run: () => options.goTo(text) }];
    }
    if (asking !== text) {
      asking = text;
      const settle = (verdict: boolean) => {
        // A late answer for an older query is dropped; only the latest question counts.
        if (disposed || asking !== text) return;
        asking = null;
        cache = { query: text, verdict };
        options.onSettled();
      };
      let pending: Promise<VerseId | null>;
      try {
        pending = options.resolveReference(text);
      } catch (e) {
        pending = Promise.reject(e);
      }
      pending.then(
        (v) => settle(typeof v === 'number'),
        () => settle(false),
      );
    }
    return [];
  };

  return {
    provider,
    dispose: () => {
      disposed = true;
    },
  };
}
