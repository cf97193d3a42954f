import { OPENER_SCOPE } from 'virtual:build-settings';
import { aboutLinks as LINK_ORDER } from 'zvo-theme';

export interface AboutLink {
  key: string;
  label: string;
  url: string;
}

const LABELS: Record<string, string> = { website: 'Website', privacy: 'Privacy', terms: 'Terms', support: 'Support' };

/**
 * The link row in display order. The addresses are the opener's own scope (home, privacy,
 * terms, support), so the page never offers an address the opener refuses; the licences
 * have no address (they are in the pane itself).
 */
export function aboutLinks(scope: readonly string[] = OPENER_SCOPE): AboutLink[] {
  const [website, privacy, terms, support] = scope;
  const urls: Record<string, string | undefined> = { website, privacy, terms, support };
  const out: AboutLink[] = [];
  for (const key of LINK_ORDER) {
    const url = urls[key];
    const label = LABELS[key];
    if (url === undefined || url === '' || label === undefined) continue;
    out.push({ key, label, url });
  }
  return out;
}
