// The imports read one way: the frame composes the areas from above, and what the areas share
// lives here, below them. Nothing but the page's entry files reaches up into the frame, and the
// modules below the areas (the design tokens, the client, this one, the commands) stand only on
// those beneath them.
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

// The modules below the areas, lowest first: each stands only on itself and those before it.
const LOWER = ['src/design', 'src/client', 'src/shared', 'src/commands'];

/** The imports of a file in one of the lower modules that reach any higher part of the front end. */
function lowerReachingUp(file: string, source: string): string[] {
  const level = LOWER.findIndex((dir) => inside(file, dir));
  if (level < 0) return [];
  const allowed = LOWER.slice(0, level + 1);
  return targets(file, source)
    .filter(({ target }) => inside(target, 'src') && !allowed.some((dir) => inside(target, dir)))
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
    ['the shared module on the client, the design tokens and itself', 'src/shared/x.ts', "import type { V } from '../client';\nimport { a } from '../design/zvo-theme';\nimport { b } from './seams';", []],
    ['a test beside it on a support file outside the front end', 'src/shared/x.test.ts', "import { d } from '../../tests/support/native-double.js';", []],
    ['the shared module on the command registry', 'src/shared/x.ts', "import type { ToastKind } from '../commands/registry';", ['../commands/registry']],
    ['the shared module on an area', 'src/shared/x.tsx', "import { R } from '../reader/model';", ['../reader/model']],
    ['the commands on the shared module', 'src/commands/x.ts', "import type { Overlay } from '../shared/seams';", []],
    ['the commands on an area', 'src/commands/x.ts', "import { READER_COMMANDS } from '../reader/commands';", ['../reader/commands']],
    ['the client on the shared module', 'src/client/x.ts', "import type { Prefs } from '../shared/prefs';", ['../shared/prefs']],
    ['the design tokens on the client', 'src/design/x.ts', "import type { V } from '../client';", ['../client']],
    ['an area on another', 'src/reader/x.ts', "import { R } from '../study/notes';", []],
  ])('keeps the modules below the areas below them: %s', (_, file, source, upward) => {
    expect(lowerReachingUp(file, source)).toEqual(upward);
  });

  it('holds over the whole front end', () => {
    // This file's cases name the frame in their text.
    const self = 'src/shared/import-layers.test.ts';
    const offenders = sourcesUnder('src')
      .filter((file) => file !== self)
      .flatMap((file) => {
        const text = readFileSync(join(ROOT, file), 'utf8');
        return [...upwardImports(file, text), ...lowerReachingUp(file, text)].map((spec) => `${file}: ${spec}`);
      });
    expect(offenders).toEqual([]);
  });
});
