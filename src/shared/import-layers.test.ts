// The imports read one way: the frame composes the areas from above, and what the areas share
// lives here, below them. Nothing but the page's entry files reaches up into the frame, and this
// module stands only on the client and the design tokens.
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

/** The files a source's relative imports name, from the repository root with '/'; packages are left out. */
function targets(file: string, source: string): { spec: string; target: string }[] {
  return specifiers(source)
    .filter((spec) => spec.startsWith('.'))
    .map((spec) => ({ spec, target: normalize(join(dirname(file), spec)).split(sep).join('/') }));
}

const inside = (target: string, dir: string) => target === dir || target.startsWith(`${dir}/`);

/** The imports of one file that reach into src/frame from outside it. */
function upwardImports(file: string, source: string): string[] {
  if (file.startsWith('src/frame/') || ENTRY.has(file)) return [];
  return targets(file, source)
    .filter(({ target }) => inside(target, 'src/frame'))
    .map(({ spec }) => spec);
}

/** Folders of the front end this module may import from. */
const BELOW_SHARED = ['src/shared', 'src/client', 'src/design'];

/** The imports of a file in src/shared that reach any other part of the front end. */
function sharedReachingUp(file: string, source: string): string[] {
  if (!file.startsWith('src/shared/')) return [];
  return targets(file, source)
    .filter(({ target }) => inside(target, 'src') && !BELOW_SHARED.some((dir) => inside(target, dir)))
    .map(({ spec }) => spec);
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

  it.each<[string, string, string, string[]]>([
    ['the client', 'src/shared/x.ts', "import type { VerseId } from '../client';", []],
    ['the design tokens and a sibling', 'src/shared/x.ts', "import { a } from '../design/zvo-theme';\nimport { b } from './seams';", []],
    ['a test support file outside the front end', 'src/shared/x.test.ts', "import { d } from '../../tests/support/native-double.js';", []],
    ['the command registry', 'src/shared/x.ts', "import type { ToastKind } from '../commands/registry';", ['../commands/registry']],
    ['an area', 'src/shared/x.tsx', "import { R } from '../reader/model';", ['../reader/model']],
    ['a file outside src/shared', 'src/reader/x.ts', "import { R } from '../study/notes';", []],
  ])('keeps the shared module below the areas: %s', (_, file, source, upward) => {
    expect(sharedReachingUp(file, source)).toEqual(upward);
  });

  it('holds over the whole front end', () => {
    // This file's cases name the frame in their text.
    const self = 'src/shared/import-layers.test.ts';
    const offenders = sourcesUnder('src')
      .filter((file) => file !== self)
      .flatMap((file) => {
        const text = readFileSync(join(ROOT, file), 'utf8');
        return [...upwardImports(file, text), ...sharedReachingUp(file, text)].map((spec) => `${file}: ${spec}`);
      });
    expect(offenders).toEqual([]);
  });
});
