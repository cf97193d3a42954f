// The way-back bar's reading of the reader's own gestures: pure arithmetic, no layout.

export const AWAY_AFTER_PX = 48;
export const BACK_AFTER_PX = 12;
export const LINE_PX = 40;

/** The running distance after one movement (positive reads on); a turn of direction restarts it. */
export function travel(travelled: number, dy: number): number {
  if (dy === 0 || Number.isNaN(dy)) return travelled;
  const start = Math.sign(dy) !== Math.sign(travelled) ? 0 : travelled;
  return start + dy;
}

/** Whether the bar is away after the distance, given whether it was away before. */
export function awayAfter(travelled: number, wasAway: boolean): boolean {
  if (travelled > AWAY_AFTER_PX) return true;
  if (travelled < -BACK_AFTER_PX) return false;
  return wasAway;
}

/** A wheel delta in pixels; deltaMode 1 gives lines. Pages are taken as lines too. */
export function wheelDistance(deltaY: number, deltaMode: number): number {
  return deltaMode === 0 ? deltaY : deltaY * LINE_PX;
}

/** The distance a key press counts for, or 0 when it is not a reading gesture. */
export function keyDistance(key: string, shift: boolean): number {
  if (key === 'PageDown' || (key === ' ' && !shift)) return AWAY_AFTER_PX + 1;
  if (key === 'PageUp' || (key === ' ' && shift)) return -(BACK_AFTER_PX + 1);
  return 0;
}
