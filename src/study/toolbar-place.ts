// Where the selection card goes: one pure function of measured boxes.

export const SIDE_GAP = 12;
export const SIDE_MIN_ROOM = 232;
export const EDGE = 8;
export const UNMEASURED_HEIGHT = 48;
export const UNMEASURED_WIDTH = 240;

export interface Box {
  top: number;
  left: number;
  width: number;
  height: number;
}

export interface PlaceInput {
  /** The selection's box when it settled. */
  rect: Box;
  /** How far the scroller moved since then, down positive. */
  shift: number;
  /** How far the column moved sideways since then. */
  drift: number;
  /** Bottom of the app bar, 0 with none. */
  ceiling: number;
  windowWidth: number;
  windowHeight: number;
  /** The scroller's left edge and client width, and the column's right edge, when measured. */
  scroller: { left: number; clientWidth: number } | null;
  columnRight: number | null;
  /** The card's one-row width with no cap. */
  natural: number;
  cardHeight: number | null;
  cardWidth: number | null;
  /** The selection starts in the first line of a paragraph right after a heading or a cross-reference line. */
  headingAbove: boolean;
}

export type Placement =
  | { offscreen: true }
  | { offscreen: false; side: 'margin' | 'above' | 'below'; top: number; left: number; max: number | null };

/** The card's maximum width beside the column, or null when the margin is too narrow. */
export function sidePlace(natural: number, room: number): number | null {
  if (natural <= 0 || room < Math.min(natural, SIDE_MIN_ROOM)) return null;
  return Math.floor(Math.min(room, natural));
}

export function placeToolbar(p: PlaceInput): Placement {
  const top = p.rect.top - p.shift;
  if (top + p.rect.height < p.ceiling || top > p.windowHeight) return { offscreen: true };
  const height = p.cardHeight ?? UNMEASURED_HEIGHT;
  if (p.scroller !== null && p.columnRight !== null) {
    const room = Math.min(p.scroller.left + p.scroller.clientWidth, p.windowWidth) - SIDE_GAP - (p.columnRight + SIDE_GAP);
    const max = sidePlace(p.natural, room);
    if (max !== null) {
      const t = Math.max(p.ceiling + EDGE, Math.min(top + p.rect.height - height, p.windowHeight - height - EDGE));
      return { offscreen: false, side: 'margin', top: t, left: p.columnRight + SIDE_GAP, max };
    }
  }
  const width = p.cardWidth ?? UNMEASURED_WIDTH;
  const above = top - height - EDGE;
  const below = Math.min(top + p.rect.height + EDGE, p.windowHeight - height - EDGE);
  const fitsBelow = below + height <= p.windowHeight - EDGE;
  const goAbove = above >= p.ceiling + EDGE && !(p.headingAbove && fitsBelow);
  const chosen = goAbove ? above : below;
  return {
    offscreen: false,
    side: goAbove ? 'above' : 'below',
    top: Math.max(p.ceiling + EDGE, chosen),
    left: Math.max(EDGE, Math.min(p.rect.left + p.drift, p.windowWidth - width - EDGE)),
    max: null,
  };
}

/** The card's padding, border and gap between cells, as the style sheet draws them. */
export const CARD_CHROME = 18;
export const CELL_GAP = 6;

/**
 * How the card lays out its controls in the width it is given: null for one row when they fit,
 * else even rows of two equal cells, or one column when two cells do not fit side by side.
 */
export function toolbarColumns(natural: number, available: number, cell: number): 1 | 2 | null {
  if (natural <= available) return null;
  return available >= 2 * cell + CELL_GAP + CARD_CHROME ? 2 : 1;
}
