import { describe, expect, it } from 'vitest';
import { filterCommands, fuzzyScore } from './palette-rows';
import { commandLabel, type Command } from './registry';

const label = (c: Command) => commandLabel(c, null);

describe('fuzzyScore', () => {
  it('scores contiguous runs and word starts, and zero when letters are missing or spread', () => {
    expect(fuzzyScore('anything', '')).toBe(1);
    expect(fuzzyScore('Next Chapter', 'xyz')).toBe(0);
    // n(1+3) e(1+4) x(1+4) t(1+4) = 19, plus 5 − 12/10.
    expect(fuzzyScore('Next Chapter', 'next')).toBeCloseTo(19 + 3.8);
    expect(fuzzyScore('Page Forward Bible Space', 'grace')).toBe(0);
  });

  it('keeps equal scores in their order, and a blank query keeps every row', () => {
    const rows: Command[] = ['a1', 'a2', 'a3'].map((id) => ({ id, label: 'Same', group: 'App', run: () => undefined }));
    expect(filterCommands(rows, 'same', label).map((c) => c.id)).toEqual(['a1', 'a2', 'a3']);
    expect(filterCommands(rows, '   ', label)).toHaveLength(3);
  });
});
