// Builds the study harness (the whole application over a small in-page engine) and serves it
// under the production policy.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { build } from 'vite';
import { licenceNotices } from '../../tools/licenses/notices.mjs';
import { buildSettings } from '../../tools/licenses/settings.mjs';
import { fontEntry, ostraneStatic, tokenMedia } from '../../vite.config';
import { launchChromium } from './chromium';
import { startStaticServer } from './server';

const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

export async function serveStudyHarness() {
  const outDir = await mkdtemp(join(tmpdir(), 'ostrane-study-harness-'));
  const root = join(repo, 'tests/browser/study-harness');
  await build({
    configFile: false,
    logLevel: 'error',
    root,
    publicDir: false,
    base: '/',
    plugins: [react(), ostraneStatic({ pages: false }), licenceNotices({ root: repo, font: fontEntry }), buildSettings({ root: repo })],
    resolve: { alias: [{ find: 'zvo-theme', replacement: join(repo, 'src/design/zvo-theme.ts') }] },
    // The sheets' breakpoint names, expanded as the application's own build does.
    css: { postcss: { plugins: [tokenMedia()] } },
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, target: 'es2022', rollupOptions: { input: join(root, 'index.html') } },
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

/** Opens the harness with its options; `prepare` acts on the page before it loads (a route, say). */
export async function openStudy(context: BrowserContext, url: string, options: Record<string, unknown> = {}, prepare?: (page: Page) => Promise<void>) {
  const page: Page = await context.newPage();
  await prepare?.(page);
  const problems: string[] = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text());
  });
  await page.addInitScript({ content: `window.__STUDY_OPTIONS__ = ${JSON.stringify(options)};` });
  await page.goto(`${url}/index.html`);
  await page.waitForSelector('.qw-chapter');
  return { page, problems };
}

/** One chromium and one built harness for a whole suite file, started before its tests and ended after them. */
export function studySuite() {
  let browser: { context: BrowserContext; close: () => Promise<void> } | undefined;
  let harness: { url: string; close: () => Promise<void> } | undefined;
  beforeAll(async () => {
    [browser, harness] = await Promise.all([launchChromium(), serveStudyHarness()]);
  });
  afterAll(async () => {
    await browser?.close();
    await harness?.close();
  });
  return {
    open(options: Record<string, unknown> = {}, prepare?: (page: Page) => Promise<void>) {
      if (browser === undefined || harness === undefined) throw new Error('the browser and the harness start before the tests');
      return openStudy(browser.context, harness.url, options, prepare);
    },
  };
}
