// Builds the front end into a folder of its own, with the fixture entries of tests/browser/fixtures
// beside it (each served as /fixtures/NAME.js; never part of the shipped bundle), and serves it
// with the test pages on 127.0.0.1 under the shell's content-security policy. A second server
// serves the same files with no policy, so a test can show what the policy is what stops.
import { readdirSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import type { TestProject } from 'vitest/node';
import { startStaticServer } from './server';

const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');
const fixturesDir = join(repo, 'tests/browser/fixtures');

declare module 'vitest' {
  export interface ProvidedContext {
    baseUrl: string;
    unguardedUrl: string;
    bundleDir: string;
  }
}

function fixtureEntries(): Record<string, string> {
  const entries: Record<string, string> = {};
  for (const file of readdirSync(fixturesDir)) {
    if (/\.tsx?$/.test(file) && !/\.test\./.test(file)) entries[`fixture-${basename(file).replace(/\.tsx?$/, '')}`] = join(fixturesDir, file);
  }
  return entries;
}

export default async function setup(project: TestProject) {
  const outDir = await mkdtemp(join(tmpdir(), 'ostrane-bundle-'));
  await build({
    configFile: join(repo, 'vite.config.ts'),
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      rollupOptions: {
        input: { index: join(repo, 'public/index.html'), ...fixtureEntries() },
        output: {
          entryFileNames: (chunk) =>
            chunk.name.startsWith('fixture-') ? `fixtures/${chunk.name.slice('fixture-'.length)}.js` : 'assets/[name]-[hash].js',
        },
      },
    },
  });
  const pages = join(repo, 'tests/browser/pages');
  const server = await startStaticServer(outDir, pages);
  const unguarded = await startStaticServer(outDir, pages, { policy: false });
  project.provide('baseUrl', server.url);
  project.provide('unguardedUrl', unguarded.url);
  project.provide('bundleDir', outDir);
  return async () => {
    await server.close();
    await unguarded.close();
    await rm(outDir, { recursive: true, force: true });
  };
}
