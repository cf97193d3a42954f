// Builds the frame harness (the real frame with stand-ins in its slots) and serves it
// under the production policy, for the frame's browser suites.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { installNativeDouble, type NativeDoubleOptions } from '../support/native-double.js';
import { startStaticServer } from './server';

const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

export async function serveHarness() {
  const outDir = await mkdtemp(join(tmpdir(), 'ostrane-frame-harness-'));
  const harness = join(repo, 'tests/browser/frame-harness');
  await build({
    configFile: join(repo, 'vite.config.ts'),
    root: harness,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, sourcemap: false, rollupOptions: { input: join(harness, 'index.html') } },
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

/** Installs the page-side double before the page's scripts; responders are given as source text. */
export async function withDouble(page: Page, options: NativeDoubleOptions = {}, responders = '{}'): Promise<void> {
  const opts = JSON.stringify(options);
  await page.addInitScript({
    content: `(${installNativeDouble.toString()})(window, Object.assign(${opts}, { responders: Object.assign(${responders}, (${opts}).responders || {}) }));`,
  });
}

export async function errorsOf(page: Page): Promise<string[]> {
  const problems: string[] = [];
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  return problems;
}

export function callsOf(page: Page, name: string): Promise<unknown[]> {
  return page.evaluate(
    (n) =>
      (window as unknown as { __OSTRANE_DOUBLE__: { calls: { name: string; args: unknown }[] } }).__OSTRANE_DOUBLE__.calls
        .filter((c) => c.name === n)
        .map((c) => c.args),
    name,
  );
}

export function fakeCalls(page: Page, name: string): Promise<unknown[][]> {
  return page.evaluate(
    (n) => (window as unknown as { __FAKE__: { calls: [string, unknown[]][] } }).__FAKE__.calls.filter((c) => c[0] === n).map((c) => c[1]),
    name,
  );
}

/**
 * Waits until the page has handled everything already queued: two animation frames and a
 * task after them. Ordered by the page's own event loop, not by a clock, so a loaded machine
 * only makes it slower.
 */
export function settled(page: Page): Promise<void> {
  return page.evaluate(
    () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)))),
  );
}
