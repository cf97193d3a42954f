// The colour keys offered, taken from the theme's highlight table: never a second list.
import { highlights } from '../design/zvo-theme';
import { PALETTE_KEYS } from '../shared/prefs';

export { PALETTE_KEYS };

export interface ColourTokens {
  fill: string;
  line: string;
}

export function tokenFor(key: string): ColourTokens {
  return { fill: `--zvo-highlight-${key}`, line: `--zvo-highlight-${key}-line` };
}

/** The theme's name for a key ("Amber"); the key itself for one the theme lacks. */
export function colourName(key: string): string {
  return highlights.find((h) => h.key === key)?.label ?? key;
}

/** "Amber" for "amber": the key with its first letter upper-cased. */
export function keyTitle(key: string): string {
  return key.length === 0 ? key : key[0]!.toUpperCase() + key.slice(1);
}
