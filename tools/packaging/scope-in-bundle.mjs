#!/usr/bin/env node
// Fails unless the built front end carries exactly the opener's four addresses as its links.
//   node scope-in-bundle.mjs <dist> "<a;b;c;d>"
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [dist, scope] = process.argv.slice(2);
const urls = (scope ?? '').split(';');
const code = readdirSync(join(dist, 'assets'))
  .filter((f) => f.endsWith('.js'))
  .map((f) => readFileSync(join(dist, 'assets', f), 'utf8'))
  .join('\n');
// The minifier writes the list as an array literal of four quoted addresses.
const m = /\[((?:[`"']https:\/\/[^`"'\s]*[`"'],?){4})\]/.exec(code);
const built = m === null ? null : m[1].split(',').map((q) => q.slice(1, -1));
if (built === null || JSON.stringify(built) !== JSON.stringify(urls)) {
  console.error(`the bundle's About links ${JSON.stringify(built)} are not the opener's scope ${JSON.stringify(urls)}; rebuild the front end with the same OSTRANE_OPENER_SCOPE`);
  process.exit(1);
}
console.log('the About links are the opener scope');
