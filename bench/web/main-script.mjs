// The script a page loads before its first chapter, as a build wrote it: the entry module its
// index.html names, with every chunk that module imports statically (a lazy chunk may be called
// index-* too, and a chunk split off the entry still loads before anything runs).
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const STATIC_IMPORT = /\b(?:import|export)\s*(?:[\w$*{}\s,]*?\bfrom\s*)?["'](\.\/[^"']+\.js)["']/g;

/** The entry script of dist/ and its static imports, with their size in KiB; null without a build. */
export function mainScript(dist) {
  const html = join(dist, 'index.html');
  if (!existsSync(html)) return null;
  const entry = /<script[^>]+type="module"[^>]+src="\/(assets\/[^"]+\.js)"/.exec(readFileSync(html, 'utf8'))?.[1];
  if (entry === undefined) return null;
  const files = [];
  const visit = (file) => {
    if (files.includes(file)) return;
    files.push(file);
    const text = readFileSync(join(dist, file), 'utf8');
    for (const m of text.matchAll(STATIC_IMPORT)) visit(join(file, '..', m[1]));
  };
  visit(entry);
  const bytes = files.reduce((n, f) => n + statSync(join(dist, f)).size, 0);
  return { file: entry.slice('assets/'.length), files, kib: bytes / 1024 };
}
