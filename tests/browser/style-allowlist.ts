import type { Page } from 'playwright-core';
import { PRINT_LIGHT_TOKENS } from '../../src/reader/print';

/**
 * The only properties a live page may set through an element's style attribute: custom
 * properties the style sheets read. Areas that set another one add its name here.
 */
export const ALLOWED_STYLE_PROPERTIES: readonly string[] = [
  '--qw-scripture-size',
  '--qw-chrome-room-top',
  '--qw-chrome-room-bottom',
  '--qw-chrome-foot',
  '--qw-chrome-toolbar-top',
  '--qw-chrome-toolbar-left',
  '--qw-chrome-toolbar-max',
  '--qw-chrome-sheet-height',
  // The frame: the room the standing toasts take at the window's foot, kept clear by dialogs.
  '--qw-chrome-toast-room',
  '--qw-chrome-notes-hold',
  // The topical index: a citation's verses let go keep their height.
  '--qw-topic-hold',
  '--qw-chrome-viewport-top',
  '--qw-chrome-viewport-height',
  // The chrome: the size slider's fill and the tour's ring and card.
  '--zvo-slider-fill',
  '--qw-tour-spot-top',
  '--qw-tour-spot-left',
  '--qw-tour-spot-w',
  '--qw-tour-spot-h',
  '--qw-tour-top',
  '--qw-tour-left',
  // The reader: the spacer that takes a fraction of a pixel above the reading place.
  '--qw-nudge',
  // The reader: the room below the band a landing takes while chapters are still to come there.
  '--qw-runway',
  // The reader: the print copy carries the light values of the tokens it is drawn with.
  ...PRINT_LIGHT_TOKENS,
];

/**
 * Every style declaration in the live document outside the allow-list, as
 * "element-description: property". An empty answer means the page writes no look of its own.
 */
export async function disallowedStyles(page: Page, allowed: readonly string[] = ALLOWED_STYLE_PROPERTIES): Promise<string[]> {
  return page.evaluate((names) => {
    const found: string[] = [];
    for (const el of Array.from(document.querySelectorAll('[style]'))) {
      const style = (el as HTMLElement).style;
      const where = `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${el.className && typeof el.className === 'string' ? `.${el.className.trim().split(/\s+/).join('.')}` : ''}`;
      for (let i = 0; i < style.length; i += 1) {
        const property = style.item(i);
        if (!names.includes(property)) found.push(`${where}: ${property}`);
      }
    }
    return found;
  }, allowed as string[]);
}
