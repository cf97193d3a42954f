import { describe, expect, it } from 'vitest';
import { coerce, DEFAULT_PREFS, lastColor, renderedSize, stepSize } from './prefs';

describe('coerce', () => {
  it.each<[string, Record<string, unknown>, boolean, Partial<Record<string, unknown>>]>([
    ['a numeric size alone keeps it and stops following the system', { 'read.scriptureSize': 23 }, false, { 'read.scriptureSize': 23, 'read.sizeFollowsSystem': false }],
    ['a size written as text is refused', { 'read.scriptureSize': '23' }, false, { 'read.scriptureSize': 18, 'read.sizeFollowsSystem': true }],
    ['overrides stored as an array take the empty object', { 'shortcuts.overrides': [] }, false, { 'shortcuts.overrides': {} }],
    ['overrides stored as null take the empty object', { 'shortcuts.overrides': null }, false, { 'shortcuts.overrides': {} }],
    ['an empty file on a coarse pointer is comfortable', {}, true, { 'ui.density': 'comfortable' }],
    ['an empty file with a mouse is compact', {}, false, { 'ui.density': 'compact' }],
    ['a stored density wins over the coarse pointer', { 'ui.density': 'compact' }, true, { 'ui.density': 'compact' }],
    ['a wrong-typed density on a coarse pointer is comfortable', { 'ui.density': 3 }, true, { 'ui.density': 'comfortable' }],
    ['an explicit follow flag is kept beside a size', { 'read.scriptureSize': 20, 'read.sizeFollowsSystem': true }, false, { 'read.sizeFollowsSystem': true }],
    ['a boolean stored as text keeps its default', { 'read.justify': 'false' }, false, { 'read.justify': true }],
    ['unknown keys are ignored', { 'not.a.key': 1 }, false, { 'not.a.key': undefined }],
  ])('%s', (_, stored, coarse, expected) => {
    const out = coerce(stored, coarse) as unknown as Record<string, unknown>;
    for (const [key, value] of Object.entries(expected)) expect(out[key]).toEqual(value);
  });

  it('keeps twenty keys and never shares the default overrides object', () => {
    const a = coerce({}, false);
    expect(Object.keys(a)).toHaveLength(20);
    a['shortcuts.overrides']['app.palette'] = '';
    expect(DEFAULT_PREFS['shortcuts.overrides']).toEqual({});
    expect(coerce({}, false)['shortcuts.overrides']).toEqual({});
  });

  it('accepts values of the right type without checking their allowed sets', () => {
    expect(coerce({ 'theme.mode': 'purple', 'read.scriptureSize': 5000 }, false)).toMatchObject({
      'theme.mode': 'purple',
      'read.scriptureSize': 5000,
    });
  });
});

describe('the scripture size', () => {
  it.each<[number, -1 | 0 | 1, number]>([
    [36, 1, 36],
    [14, -1, 14],
    [17, 1, 20],
    [17, -1, 16],
    [23, 0, 18],
    [18, 1, 20],
    [15, -1, 14],
    [5000, 1, 20],
  ])('steps from %d by %d to %d', (from, dir, to) => {
    expect(stepSize(from, dir)).toBe(to);
  });

  it.each<[unknown, number]>([
    [17, 17],
    [14, 14],
    [36, 36],
    [0, 18],
    [-4, 18],
    [5000, 18],
    [Number.NaN, 18],
    ['20', 18],
  ])('a stored %s renders at %d', (stored, shown) => {
    expect(renderedSize(stored)).toBe(shown);
  });
});

it('falls back to the first palette key for a colour the palette does not offer', () => {
  expect(lastColor({ ...DEFAULT_PREFS, 'annotate.lastColor': 'sky' })).toBe('sky');
  expect(lastColor({ ...DEFAULT_PREFS, 'annotate.lastColor': 'plum' })).toBe('amber');
});
