// Joins the hard line breaks of prose paragraphs in licence texts, leaving rules, lists,
// labelled fields, copyright lines and short columns as they were written.

const SEPARATOR = /(\n[ \t]*\n\s*)/;
const RULE = /^\s*(?:[-=_*~#]{3,}|(?:[-=_*~#]\s+){3,}|(?:[-=_*~#]\s+){2,}[-=_*~#])\s*$/;
const PREFIX = /^[ \t]*(?:>[ \t]*)*/;
const LIST_ITEM = /^[ \t]*(?:\(?\d+[.)]|[-*•+]|\([a-z]\))[ \t]+\S/;
const FIELD = /^[ \t]*(?:>[ \t]*)*\p{L}[\p{L}\p{N}_ .-]{0,23}:[ \t]/u;
const COPYRIGHT = /^[ \t]*(?:>[ \t]*)*(?:copyright|\(c\)|©)/iu;

const width = (line: string) => Array.from(line.trimEnd()).length;
const prefixOf = (line: string) => PREFIX.exec(line)?.[0] ?? '';
// Debian's copyright files write a blank line inside a field as a lone ".".
const contentOf = (line: string) => {
  const c = line.slice(prefixOf(line).length).trim();
  return c === '.' ? '' : c;
};

function reflowBlock(block: string): string {
  if (block.trim() === '') return block;
  const lines = block.split('\n');
  if (lines.length === 1 || lines.some((l) => RULE.test(l))) return block;
  const widest = Math.max(...lines.map(width));
  if (widest < 40) return block;
  const full = 0.66 * widest;
  const runs: string[][] = [];
  let run: string[] = [];
  lines.forEach((line, i) => {
    const prev = lines[i - 1];
    const continues =
      prev !== undefined &&
      prefixOf(line) === prefixOf(prev) &&
      width(prev) >= full &&
      !LIST_ITEM.test(line) &&
      !FIELD.test(line) &&
      !COPYRIGHT.test(line) &&
      contentOf(line) !== '' &&
      contentOf(prev) !== '';
    if (!continues && run.length > 0) {
      runs.push(run);
      run = [];
    }
    run.push(line);
  });
  runs.push(run);
  return runs
    .map((r) => {
      const first = r[0] ?? '';
      if (r.length === 1 || contentOf(first) === '') return r.join('\n');
      return prefixOf(first) + r.map(contentOf).join(' ');
    })
    .join('\n');
}

// One pass can leave a joined paragraph long enough for the next line to join it on a second
// pass; a block is reflowed until it holds still, so reflowing twice changes nothing.
function settle(block: string): string {
  let now = block;
  for (;;) {
    const next = reflowBlock(now);
    if (next === now) return now;
    now = next;
  }
}

export function reflowLicense(text: string): string {
  if (text === '') return text;
  const parts = text.replace(/\r\n?/g, '\n').split(SEPARATOR);
  // Odd indices are the separators, kept exactly.
  return parts.map((part, i) => (i % 2 === 1 ? part : settle(part))).join('');
}
