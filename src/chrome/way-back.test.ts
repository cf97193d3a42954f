import { describe, expect, it } from 'vitest';
import { awayAfter, keyDistance, travel, wheelDistance } from './way-back';

function run(moves: number[]): { travelled: number; away: boolean } {
  let travelled = 0;
  let away = false;
  for (const dy of moves) {
    travelled = travel(travelled, dy);
    away = awayAfter(travelled, away);
  }
  return { travelled, away };
}

describe('the way-back distance', () => {
  it.each([
    { moves: [30, 30], travelled: 60, away: true },
    { moves: [48], travelled: 48, away: false },
    { moves: [49], travelled: 49, away: true },
    { moves: [30, 30, -13], travelled: -13, away: false },
    { moves: [30, 30, -12], travelled: -12, away: true },
    { moves: [30, 30, -5, -5, -5], travelled: -15, away: false },
    { moves: [30, 0, 30], travelled: 60, away: true },
    { moves: [-40, 30], travelled: 30, away: false },
    { moves: [-40, 30, 19], travelled: 49, away: true },
    { moves: [60, -10, 5], travelled: 5, away: true },
  ])('$moves leaves $travelled travelled, away $away', ({ moves, travelled, away }) => {
    expect(run(moves)).toEqual({ travelled, away });
  });

  it('counts a wheel delta in lines as 40 px a line', () => {
    expect(wheelDistance(30, 0)).toBe(30);
    expect(wheelDistance(2, 1)).toBe(80);
    expect(wheelDistance(-1, 1)).toBe(-40);
  });

  it.each([
    ['PageDown', false, 49],
    [' ', false, 49],
    ['PageUp', false, -13],
    [' ', true, -13],
    ['ArrowDown', false, 0],
    ['j', false, 0],
  ])('counts %j (shift %s) as %d', (key, shift, dy) => {
    expect(keyDistance(key, shift)).toBe(dy);
  });
});
