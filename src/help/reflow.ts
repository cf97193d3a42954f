// Joins the hard line breaks of prose paragraphs in licence texts, leaving rules, lists,
// labelled fields, copyright lines and short columns as they were written.

const SEPARATOR = /(\n[ \t]*\n\s*)/;
const RULE = /^\s*(?:[-=_*~#]{3,}|(?:[-=_*~#]\s+){3,}|(?:[-=_*~#]\s+){2,}[-=_*~#])\s*$/;
const PREFIX = /^[ \t]*(?:>[ \t]*)*/;
const LIST_ITEM = /^[ \t]*(?:\(?\d+[.)]|[-*•+]|\([a-z]\))[ \t]+\S/;
const FIELD = /^[ \t]*(?:>[ \t]*)*\p{L}[\p{L}\p{N}_ .-]{0,23}:[ \t]/u;
const COPYRIGHT = /^[ \t]*(?:>[ \t]*)*(?:copyright|\(c\)|©)/iu;

/** Length in Unicode scalar values, trailing white space ignored. */
function width(line: string): number {
  const t = line.trimEnd();
  let n = t.length;
  for (let i = 0; i < t.length; i += 1) {
    const c = t.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff) n -= 1;
  }
  return n;
}
const prefixOf = (line: string) => PREFIX.exec(line)?.[0] ?? '';
// Debian's copyright files write a blank line inside a field as a lone ".".
const contentOf = (line: string) => {
  const c = line.slice(prefixOf(line).length).trim();
  return c === '.' ? '' : c;
};

// A line continues a run when the run so far (as it will be written, one joined line) is long
// enough. Judging the joined run rather than the single line above keeps the result still: a
// second pass sees exactly the lengths this pass judged, against a threshold no lower.
function reflowBlock(block: string): string {
  if (block.trim() === '') return block;
  const lines = block.split('\n');
  if (lines.length === 1 || lines.some((l) => RULE.test(l))) return block;
  const widths = lines.map(width);
  const widest = Math.max(...widths);
  if (widest < 40) return block;
  const full = 0.66 * widest;
  const prefixes = lines.map(prefixOf);
  const contents = lines.map(contentOf);
  const out: string[] = [];
  let start = 0;
  let runWidth = widths[0] as number;
  const flush = (end: number) => {
    if (end - start === 1 || contents[start] === '') out.push(...lines.slice(start, end));
    else out.push(prefixes[start] + contents.slice(start, end).join(' '));
  };
  for (let i = 1; i < lines.length; i += 1) {
    const line = lines[i] as string;
    const continues =
      prefixes[i] === prefixes[i - 1] &&
      runWidth >= full &&
      contents[i] !== '' &&
      contents[i - 1] !== '' &&
      contents[start] !== '' &&
      !LIST_ITEM.test(line) &&
      !FIELD.test(line) &&
      !COPYRIGHT.test(line);
    if (continues) {
      // The joined line: the first line's prefix, then every content joined by single spaces.
      if (i - start === 1) runWidth = width(prefixes[start] as string) + width(contents[start] as string);
      runWidth += 1 + width(contents[i] as string);
    } else {
      flush(i);
      start = i;
      runWidth = widths[i] as number;
    }
  }
  flush(lines.length);
  return out.join('\n');
}

export function reflowLicense(text: string): string {
  if (text === '') return text;
  const parts = text.replace(/\r\n?/g, '\n').split(SEPARATOR);
  // Odd indices are the separators, kept exactly.
  return parts.map((part, i) => (i % 2 === 1 ? part : reflowBlock(part))).join('');
}
