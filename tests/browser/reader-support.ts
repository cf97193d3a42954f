// Builds the reader's test-only entry with the application's own build settings (its plugins,
// virtual modules and aliases) and serves it under the production policy.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { build } from 'vite';
import { startStaticServer } from './server';

const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

export async function serveReaderHarness() {
  const outDir = await mkdtemp(join(tmpdir(), 'ostrane-reader-harness-'));
  await build({
    configFile: join(repo, 'vite.config.ts'),
    logLevel: 'error',
    root: join(repo, 'tests/browser/reader-harness'),
    build: { outDir, emptyOutDir: true, sourcemap: false, rollupOptions: { input: join(repo, 'tests/browser/reader-harness/index.html') } },
  });
  const server = await startStaticServer(outDir, join(repo, 'tests/browser/pages'));
  return {
    url: server.url,
    close: async () => {
      await server.close();
      await rm(outDir, { recursive: true, force: true });
    },
  };
}

/** Opens the harness with its options; collects page errors. */
export async function openReader(context: BrowserContext, url: string, options: Record<string, unknown> = {}, init?: string) {
  const page: Page = await context.newPage();
  const problems: string[] = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text());
  });
  await page.addInitScript({ content: `window.__READER_OPTIONS__ = ${JSON.stringify(options)};${init ?? ''}` });
  await page.goto(`${url}/index.html`);
  return { page, problems };
}
