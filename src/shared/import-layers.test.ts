// The imports read one way: the frame composes the areas from above, and what the areas share
// lives here, below them. Nothing but the page's entry files reaches up into the frame.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, normalize, sep } from 'node:path';
import { describe, expect, it } from 'vitest';

const ROOT = process.cwd();
/** The entry files compose the frame themselves. */
const ENTRY = new Set(['src/App.tsx', 'src/main.tsx']);

/** Every module a source names: static, re-exported, dynamic and mocked imports. */
function specifiers(source: string): string[] {
  const found: string[] = [];
  const patterns = [
    /\b(?:import|export)\b[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]/g,
    /\bimport\s*['"]([^'"]+)['"]/g,
    /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g,
    /\bvi\.(?:mock|doMock|importActual)\s*(?:<[^>]*>)?\(\s*['"]([^'"]+)['"]/g,
  ];
  for (const re of patterns) for (const m of source.matchAll(re)) found.push(m[1]!);
  return found;
}

/** The imports of one file (path from the repository root, with '/') that reach into src/frame from outside it. */
function upwardImports(file: string, source: string): string[] {
  if (file.startsWith('src/frame/') || ENTRY.has(file)) return [];
  return specifiers(source).filter((spec) => {
    if (!spec.startsWith('.')) return false;
    const target = normalize(join(dirname(file), spec)).split(sep).join('/');
    return target === 'src/frame' || target.startsWith('src/frame/');
  });
}

function sourcesUnder(dir: string): string[] {
  const out: string[] = [];
  for (const entry of readdirSync(join(ROOT, dir), { withFileTypes: true })) {
    const path = `${dir}/${entry.name}`;
    if (entry.isDirectory()) out.push(...sourcesUnder(path));
    else if (/\.(ts|tsx|mts|js|mjs)$/.test(entry.name)) out.push(path);
  }
  return out;
}

describe('the direction of imports', () => {
  it.each<[string, string, string, string[]]>([
    ['a static import from an area', 'src/reader/x.ts', "import { a } from '../frame/seams';", ['../frame/seams']],
    ['a type import two levels down', 'src/study/library/x.tsx', "import type { B } from '../../frame/app-state';", ['../../frame/app-state']],
    ['a re-export', 'src/chrome/x.ts', "export { c } from '../frame/layout';", ['../frame/layout']],
    ['a dynamic import and a mock', 'src/help/x.test.tsx', "vi.mock('../frame/prefs', () => ({}));\nconst m = import('../frame/Shell');", ['../frame/Shell', '../frame/prefs']],
    ['an import spread over lines', 'src/finding/x.ts', "import {\n  a,\n  b,\n} from '../frame/sayings';", ['../frame/sayings']],
    ['the shared module', 'src/reader/x.ts', "import { a } from '../shared/seams';", []],
    ['a folder whose name only starts like it', 'src/reader/x.ts', "import { a } from '../frame-kit/seams';", []],
    ['the frame itself', 'src/frame/x.ts', "import { a } from '../frame/seams';", []],
    ['the entry file', 'src/App.tsx', "import { Shell } from './frame/Shell';", []],
    ['a package', 'src/reader/x.ts', "import { useState } from 'react';", []],
  ])('%s', (_, file, source, upward) => {
    expect(upwardImports(file, source).sort()).toEqual(upward);
  });

  it('holds over the whole front end', () => {
    // This file's cases name the frame in their text.
    const self = 'src/shared/import-layers.test.ts';
    const offenders = sourcesUnder('src').filter((file) => file !== self).flatMap((file) =>
      upwardImports(file, readFileSync(join(ROOT, file), 'utf8')).map((spec) => `${file}: ${spec}`),
    );
    expect(offenders).toEqual([]);
  });
});
