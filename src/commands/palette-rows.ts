// Which rows the palette offers and how a query ranks them.
import { GROUP_ORDER, type Command, type CommandGroup, type CommandRegistry } from './registry';

export const DESKTOP_ONLY_ROWS: readonly string[] = ['app.palette', 'app.shortcuts', 'view.notesMargin'];

function boundary(ch: string | undefined): boolean {
  return ch === undefined || /\s/.test(ch) || ch === '-' || ch === '_' || ch === '/';
}

/** A subsequence score: contiguous runs and word starts count most; a spread-out match scores 0. */
export function fuzzyScore(text: string, query: string): number {
  const t = text.toLowerCase();
  const q = query.toLowerCase();
  if (q.length === 0) return 1;
  let sum = 0;
  let previous = -1;
  let first = -1;
  for (const ch of q) {
    const at = t.indexOf(ch, previous + 1);
    if (at < 0) return 0;
    sum += 1;
    if (previous >= 0 && at === previous + 1) sum += 4;
    if (at === 0 || boundary(t[at - 1])) sum += 3;
    if (first < 0) first = at;
    previous = at;
  }
  if (previous - first > 3 * q.length) return 0;
  return sum + Math.max(0, 5 - t.length / 10);
}

function groupRank(g: CommandGroup): number {
  return GROUP_ORDER.indexOf(g);
}

/** Stable sort by group order, keeping the order inside each group. */
export function byGroup<T extends { group: CommandGroup }>(rows: readonly T[]): T[] {
  return rows
    .map((row, i) => ({ row, i }))
    .sort((a, b) => groupRank(a.row.group) - groupRank(b.row.group) || a.i - b.i)
    .map((x) => x.row);
}

export function filterCommands(commands: readonly Command[], query: string, labelOf: (c: Command) => string): Command[] {
  if (query.trim() === '') return [...commands];
  const scored = commands
    .map((c, i) => ({ c, i, score: fuzzyScore(`${labelOf(c)} ${c.group} ${c.shortcut ?? ''}`, query.trim()) }))
    .filter((x) => x.score > 0);
  scored.sort((a, b) => b.score - a.score || a.i - b.i);
  return scored.map((x) => x.c);
}

/** The offered commands and the dynamic rows, filtered for the platform and the pointer, in group order. */
export function getPaletteCommands(registry: CommandRegistry, mac: boolean, query: string, touch: boolean): Command[] {
  const rows = [...registry.offered(), ...registry.dynamic(query)].filter((c) => {
    if (!GROUP_ORDER.includes(c.group)) return false;
    if (touch && DESKTOP_ONLY_ROWS.includes(c.id)) return false;
    if (c.menu?.macOnly === true && !mac) return false;
    if (c.menu?.paletteHidden === true) return false;
    return true;
  });
  return byGroup(rows);
}
