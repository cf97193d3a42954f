import { describe, expect, it } from 'vitest';
import { ApiError, toApiError } from './errors';

describe('toApiError', () => {
  const cases: [string, unknown, { code: string; message: string; detail: string | null }][] = [
    ['a plain string', 'no such record: 7', { code: 'internal', message: 'no such record: 7', detail: null }],
    ['a structured rejection', { code: 'busy', message: 'Try again', detail: 'lock' }, { code: 'busy', message: 'Try again', detail: 'lock' }],
    ['a structured rejection without detail', { code: 'busy', message: 'Try again' }, { code: 'busy', message: 'Try again', detail: null }],
    ['a code that is not a string', { code: 3, message: 'x' }, { code: 'internal', message: '[object Object]', detail: null }],
    ['a number', 42, { code: 'internal', message: '42', detail: null }],
    ['null', null, { code: 'internal', message: 'null', detail: null }],
    ['undefined', undefined, { code: 'internal', message: 'undefined', detail: null }],
    ['an Error', new TypeError('bad'), { code: 'internal', message: 'TypeError: bad', detail: null }],
  ];
  it.each(cases)('turns %s into an ApiError', (_, rejection, want) => {
    const e = toApiError(rejection);
    expect(e).toBeInstanceOf(ApiError);
    expect(e.name).toBe('ApiError');
    expect({ code: e.code, message: e.message, detail: e.detail }).toEqual(want);
  });

  it('returns an ApiError as it is', () => {
    const e = new ApiError('unavailable', 'm');
    expect(toApiError(e)).toBe(e);
  });

  it('survives an object whose string conversion throws', () => {
    const hostile = Object.create(null) as object;
    expect(toApiError(hostile).message).toBe('[object Object]');
  });
});
