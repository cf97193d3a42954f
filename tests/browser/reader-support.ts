// Builds the reader's test-only entry with the application's own build settings and serves it
// under the production policy.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import type { BrowserContext, Page } from 'playwright-core';
import { build } from 'vite';
import { licenceNotices } from '../../tools/licenses/notices.mjs';
import { buildSettings } from '../../tools/licenses/settings.mjs';
import { fontEntry, ostraneStatic } from '../../vite.config';
import { startStaticServer } from './server';

const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

export async function serveReaderHarness() {
  const outDir = await mkdtemp(join(tmpdir(), 'ostrane-reader-harness-'));
  await build({
    configFile: false,
    logLevel: 'error',
    root: join(repo, 'tests/browser/reader-harness'),
    publicDir: false,
    base: '/',
    plugins: [react(), ostraneStatic({ pages: false }), licenceNotices({ root: repo, font: fontEntry }), buildSettings({ root: repo })],
    resolve: { alias: [{ find: 'zvo-theme', replacement: join(repo, 'src/design/zvo-theme.ts') }] },
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, target: 'es2022', rollupOptions: { input: join(repo, 'tests/browser/reader-harness/index.html') } },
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
