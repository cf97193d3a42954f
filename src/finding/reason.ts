import type { InvalidReason } from '../client/records';

/** Why a typed reference names no place, as a lower-case clause with no final full stop. */
export function reasonSentence(reason: InvalidReason): string {
  switch (reason.kind) {
    case 'noSuchChapter':
      return `${reason.value.book} has ${reason.value.chapters} chapters`;
    case 'verseNumbersStartAtOne':
      return `verse numbers in ${reason.value.book} ${reason.value.chapter} start at 1`;
    case 'rangeRunsBackwards':
      return `that range in ${reason.value.book} runs backwards`;
    case 'noCandidateFits': {
      const tried = reason.value.tried;
      if (tried.length === 0) return 'no book matched';
      return `no book matched (${tried.map(reasonSentence).join('; ')})`;
    }
  }
}
