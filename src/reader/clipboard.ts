// The copy to the clipboard begins inside the reader's gesture, so this part is loaded from the
// start; the passage's text and layout come from the rest of the copy code, loaded on first use.
import type { LaidOutPassage } from './copy';

export interface ClipboardLike {
  write?: (items: ClipboardItem[]) => Promise<void>;
  writeText?: (text: string) => Promise<void>;
}

export function reasonOf(e: unknown, fallback: string): string {
  if (e !== null && typeof e === 'object') {
    const m = (e as { message?: unknown }).message;
    if (typeof m === 'string' && m.length > 0) return m;
  }
  const s = String(e);
  return s.length > 0 && s !== '[object Object]' ? s : fallback;
}

/** Copies a passage with its reference; every outcome ends in exactly one of the two callbacks. */
export async function copyPassageToClipboard(
  load: () => Promise<LaidOutPassage | null>,
  clipboard: ClipboardLike | null | undefined,
  on: { onCopied: (reference: string) => void; onProblem: (message: string) => void },
): Promise<void> {
  const fail = (e: unknown) => on.onProblem(`The passage could not be copied. ${reasonOf(e, 'The clipboard gave no reason.')}`);
  const loading = (async () => {
    const p = await load();
    if (p === null) throw new Error('The source has no passage for that range.');
    const { copyBlock } = await import('./copy');
    return { reference: p.reference, text: copyBlock(p.verses, p.reference, p.layout) };
  })();
  let loadError: unknown = null;
  loading.catch((e: unknown) => {
    loadError = e;
  });
  try {
    const canItems = typeof ClipboardItem === 'function' && clipboard?.write !== undefined;
    if (!clipboard || (!canItems && clipboard.writeText === undefined)) {
      try {
        await loading;
      } catch (e) {
        fail(e);
        return;
      }
      on.onProblem('The passage could not be copied. This build has no clipboard.');
      return;
    }
    if (canItems) {
      try {
        // The item holds the pending text, so the write happens inside the reader's gesture.
        const item = new ClipboardItem({ 'text/plain': loading.then((l) => new Blob([l.text], { type: 'text/plain' })) });
        await clipboard.write!([item]);
        on.onCopied((await loading).reference);
        return;
      } catch (e) {
        if (loadError !== null) {
          fail(loadError);
          return;
        }
        if (clipboard.writeText === undefined) {
          fail(e);
          return;
        }
      }
    }
    let copied: { reference: string; text: string };
    try {
      copied = await loading;
    } catch (e) {
      fail(e);
      return;
    }
    if (clipboard.writeText === undefined) {
      on.onProblem('The passage could not be copied. This build has no clipboard.');
      return;
    }
    await clipboard.writeText(copied.text);
    on.onCopied(copied.reference);
  } catch (e) {
    fail(e);
  }
}
