// The bundle's React bindings: the application's named imports are bound once to locals, and the
// page built through them still renders and updates.
import { mkdir, mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { boundModuleText, boundPackages } from '../../vite.config';

const cache = resolve(import.meta.dirname, '../../node_modules/.cache');
let out = '';
let code = '';
let file = '';
beforeAll(async () => {
  // Inside the repository, where the test runner may import the result from.
  await mkdir(cache, { recursive: true });
  out = await mkdtemp(join(cache, 'ostrane-bound-'));
  // Built as the application is: the production JSX runtime and React's production files.
  const env = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  await build({
    configFile: false,
    mode: 'production',
    logLevel: 'error',
    plugins: [boundPackages(), react()],
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      outDir: out,
      minify: true,
      lib: { entry: resolve(import.meta.dirname, 'fixture.tsx'), formats: ['es'], fileName: 'fixture' },
    },
  }).finally(() => {
    process.env.NODE_ENV = env;
  });
  file = join(out, (await readdir(out)).find((f) => f.endsWith('.js'))!);
  const all = await readFile(file, 'utf8');
  // What the fixture itself became, after the packages bundled before it.
  code = all.slice(all.indexOf('// tools/bound/fixture.tsx'));
}, 60_000);
afterAll(() => rm(out, { recursive: true, force: true }));

describe('the bound React packages', () => {
  it('leave no call through a package’s exports object in what the page itself wrote', () => {
    expect(code).not.toMatch(/[\w$)]\.(useState|createPortal|flushSync|jsxs?|createRoot)\)?\(/);
  });

  it('render and update the page built through them', async () => {
    const mod = (await import(/* @vite-ignore */ file)) as typeof import('./fixture');
    const root = document.createElement('div');
    const label = document.createElement('p');
    document.body.append(root, label);
    const page = mod.mount(root, label);
    expect(label.textContent).toBe('count 0');
    page.click();
    page.click();
    expect(label.textContent).toBe('count 2');
  });

  it('bind every named export the package has, and only names', () => {
    expect(boundModuleText('react', ['useState', 'default', '__COMPILER_RUNTIME', 'not-a-name'])).toBe(
      'import * as bound from "react";\nexport const useState = bound.useState;\nexport const __COMPILER_RUNTIME = bound.__COMPILER_RUNTIME;\n',
    );
  });
});
