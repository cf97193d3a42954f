import type { Block, Passage, PassageVerse, VerseId } from '../client/records';
import { splitCopyBlock } from './card';
import { copyPassageToClipboard, reasonOf, type ClipboardLike } from './clipboard';
import type { ReaderSource } from './source';

export { copyPassageToClipboard, type ClipboardLike };

export const TRANSLATION = 'Berean Standard Bible';
export const TRANSLATION_ABBREV = 'BSB';

export interface LaidOutPassage extends Passage {
  layout: string | null;
}

/** The one join of verse text: one space between verses, nothing for an omitted one. */
export function joinPassageText(verses: readonly PassageVerse[]): string {
  const parts: string[] = [];
  for (const v of verses) {
    if (v.omitted) {
      if (v.text.length > 0) {
        throw new Error(
          `copy: verse ${v.verseId} is flagged omitted and carries text ${JSON.stringify(v.text)}. The passage contradicts itself, so it is not copied.`,
        );
      }
      continue;
    }
    parts.push(v.text);
  }
  return parts.join(' ');
}

const collapse = (s: string) => s.replace(/\s+/g, ' ').trim();

/** The passage with its paragraph and poetry breaks; null when the layout would lose or change a word. */
export function layoutPassage(blocks: readonly Block[], first: VerseId, last: VerseId, plain: string): string | null {
  let out = '';
  let previousPoetry: boolean | null = null;
  for (const b of blocks) {
    if (b.kind !== 'p') continue;
    let line = '';
    let prev: VerseId | null = null;
    for (const s of b.segments) {
      if (s.verseId === null || s.verseId < first || s.verseId > last) continue;
      if (prev !== null && s.verseId !== prev) line += ' ';
      prev = s.verseId;
      line += s.text;
    }
    const text = line.trim();
    if (text.length === 0) continue;
    const poetry = b.poetryLevel !== null;
    if (previousPoetry !== null) out += previousPoetry && poetry ? '\n' : '\n\n';
    out += poetry ? '  '.repeat(b.poetryLevel === 2 ? 2 : 1) + text : text;
    previousPoetry = poetry;
  }
  if (out.length === 0 || collapse(out) !== collapse(plain)) return null;
  return out;
}

/** The passage, laid out when its range lies in one book and every chapter it touches reads. */
export async function passageWithLayout(source: ReaderSource, first: VerseId, last: VerseId): Promise<LaidOutPassage | null> {
  if (source.passage === undefined) return null;
  const passage = await source.passage(first, last);
  if (passage === null) return null;
  const plainOnly: LaidOutPassage = { ...passage, layout: null };
  const book = Math.floor(passage.range.start / 1_000_000);
  if (book !== Math.floor(passage.range.end / 1_000_000)) return plainOnly;
  try {
    const from = Math.floor(passage.range.start / 1_000) % 1_000;
    const to = Math.floor(passage.range.end / 1_000) % 1_000;
    const blocks: Block[] = [];
    for (let c = from; c <= to; c++) {
      const r = await source.chapter(book, c);
      if (r.status !== 'ok') return plainOnly;
      blocks.push(...r.value.blocks);
    }
    const plain = joinPassageText(passage.verses);
    return { ...passage, layout: layoutPassage(blocks, passage.range.start, passage.range.end, plain) };
  } catch {
    return plainOnly;
  }
}

/** The clipboard string: the words (laid out when possible), a blank line, the reference and "(BSB)". */
export function copyBlock(verses: readonly PassageVerse[], reference: string, layout?: string | null): string {
  const plain = joinPassageText(verses);
  return `${layout ?? plain}\n\n${reference} (${TRANSLATION_ABBREV})`;
}

export function referencedCopyText(p: LaidOutPassage): string | null {
  try {
    return copyBlock(p.verses, p.reference, p.layout);
  } catch {
    return null;
  }
}

export type ShareDelivery = (text: string, reference: string) => Promise<'shared' | 'cancelled'>;

export async function sharePassage(load: () => Promise<LaidOutPassage | null>, deliver: ShareDelivery, onProblem: (m: string) => void): Promise<void> {
  const fail = (e: unknown) => onProblem(`The passage could not be shared. ${reasonOf(e, 'The share sheet gave no reason.')}`);
  let p: LaidOutPassage | null;
  try {
    p = await load();
  } catch (e) {
    fail(e);
    return;
  }
  if (p === null) {
    onProblem('The passage could not be shared. The selection is not a passage.');
    return;
  }
  let text: string;
  try {
    text = copyBlock(p.verses, p.reference, p.layout);
  } catch (e) {
    fail(e);
    return;
  }
  try {
    await deliver(text, p.reference);
  } catch (e) {
    fail(e);
  }
}

export interface VerseActionHooks {
  announce: (message: string) => void;
  problem: (message: string) => void;
  deliver?: ShareDelivery;
  image?: (body: string, citation: string) => void;
  clipboard?: ClipboardLike | null;
}

/** The verse sheet's copy, share and picture for one verse; each is absent where it could do nothing. */
export function versePassageActions(
  source: ReaderSource,
  verseId: VerseId,
  hooks: VerseActionHooks,
): { copy?: () => Promise<void>; share?: () => Promise<void>; shareImage?: () => Promise<void> } {
  if (source.passage === undefined) return {};
  const load = () => passageWithLayout(source, verseId, verseId);
  const out: { copy?: () => Promise<void>; share?: () => Promise<void>; shareImage?: () => Promise<void> } = {};
  out.copy = async () => {
    try {
      await copyPassageToClipboard(load, hooks.clipboard === undefined ? (globalThis.navigator?.clipboard ?? null) : hooks.clipboard, {
        onCopied: (ref) => hooks.announce(`Copied ${ref}`),
        onProblem: hooks.problem,
      });
    } catch (e) {
      hooks.problem(`The passage could not be copied. ${reasonOf(e, 'No reason was given.')}`);
    }
  };
  if (hooks.deliver) {
    const deliver = hooks.deliver;
    out.share = () => sharePassage(load, deliver, hooks.problem);
  }
  if (hooks.image) {
    const open = hooks.image;
    out.shareImage = () =>
      sharePassage(
        load,
        async (text) => {
          const parts = splitCopyBlock(text);
          if (parts === null) throw new Error('The passage came back without its reference.');
          open(parts.body, parts.citation);
          return 'shared';
        },
        hooks.problem,
      );
  }
  return out;
}
