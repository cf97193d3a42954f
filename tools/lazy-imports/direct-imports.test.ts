// The build's lazy imports with the preload helper made the plain call: the entry carries none of
// the helper's preload code, and every shape of lazy import still answers, or fails, as written.
import { mkdir, mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { directLazyImports, unwrapLazyImports } from '../../vite.config';

const cache = resolve(import.meta.dirname, '../../node_modules/.cache');
let out = '';
let entry = '';

beforeAll(async () => {
  // Inside the repository, where the test runner may import the result from.
  await mkdir(cache, { recursive: true });
  out = await mkdtemp(join(cache, 'ostrane-direct-'));
  // Built as the page is: an application build, module preloads off.
  await build({
    configFile: false,
    logLevel: 'error',
    plugins: [directLazyImports()],
    build: {
      outDir: out,
      minify: true,
      modulePreload: false,
      rollupOptions: { input: resolve(import.meta.dirname, 'entry.ts'), preserveEntrySignatures: 'exports-only', output: { entryFileNames: 'entry.js' } },
    },
  });
  entry = join(out, 'entry.js');
}, 60_000);
afterAll(() => rm(out, { recursive: true, force: true }));

describe('lazy imports without the preload helper', () => {
  it('leave none of the helper’s preload code in the entry', async () => {
    const code = await readFile(entry, 'utf8');
    expect(code).not.toMatch(/preloadError|modulepreload|relList/);
    // The lazy chunks are still chunks of their own.
    expect((await readdir(join(out, 'assets'))).filter((f) => f.endsWith('.js')).length).toBeGreaterThanOrEqual(2);
  });

  it('answer what each shape of import reads, and pass a failure on', async () => {
    const page = (await import(/* @vite-ignore */ entry)) as typeof import('./entry');
    expect(await Promise.all([page.picked(), page.whole(), page.taken()])).toEqual(['came', 'came too', 'came']);
    await expect(page.broken()).rejects.toThrow('this chunk cannot run');
  });
});

describe('a wrap made the import', () => {
  const M = '__VITE_PRELOAD__184319a546c901f530984130fdbd409d';
  it.each<[string, string, string]>([
    ['a plain import', `var f = () => __vitePreload(() => import("./a-!~{002}~.js"), ${M});`, 'var f = () => import("./a-!~{002}~.js");'],
    ['one read through a getter', `var f = () => __vitePreloadThunk(() => import("./a.js").then((m) => () => m.word), ${M});`, 'var f = () => import("./a.js").then((m) => m.word);'],
    ['a getter of a member’s member', `__vitePreloadThunk(() => import("./a.js").then(($m) => () => $m.a.b), ${M})`, 'import("./a.js").then(($m) => $m.a.b)'],
    ['two in a row', `[__vitePreload(() => import("./a.js"), ${M}), __vitePreload(() => import("./b.js"), ${M})]`, '[import("./a.js"), import("./b.js")]'],
  ])('%s', (_, code, want) => {
    expect(unwrapLazyImports(code)?.toString()).toBe(want);
  });

  it.each<[string, string]>([
    // The helper still answers these.
    ['a block that picks names', `__vitePreload(async () => {\n\tconst { word } = await import("./a.js");\n\treturn { word };\n}, ${M})`],
    ['a getter of another name', `__vitePreloadThunk(() => import("./a.js").then((m) => () => n.word), ${M})`],
    ['a wrap left open', '__vitePreload(() => import("./a.js")'],
  ])('is left alone for %s', (_, code) => {
    expect(unwrapLazyImports(code)).toBeNull();
  });
});
