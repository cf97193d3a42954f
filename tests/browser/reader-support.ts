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

// What the reader suites read of the harness, and how they wait for it.
export type Ev = [string, ...unknown[]];
export type W = {
  __reader: {
    events: Ev[];
    controller: Record<string, (...a: unknown[]) => unknown> & { isReady(): boolean };
    engine: { calls: string[] };
    setPrefs(p: Record<string, unknown>): void;
    print(): Element | null;
    undo?: () => Promise<void>;
  };
};
export const events = (page: Page) => page.evaluate(() => (window as unknown as W).__reader.events);
export const slots = (page: Page) => page.$$eval('.qw-slot', (els) => els.map((e) => [Number(e.getAttribute('data-seq')), e.querySelector('.qw-chapter') !== null] as [number, boolean]));
export const PSALM_1 = 50 + 40 + 27 + 36 + 34 + 24 + 21 + 4 + 31 + 24 + 22 + 25 + 29 + 36 + 10 + 13 + 10 + 42;

export async function ready(page: Page) {
  await page.waitForFunction(() => (window as unknown as W).__reader.controller?.isReady() === true);
}
export const control = (page: Page, member: string, ...args: unknown[]) =>
  page.evaluate(([m, a]) => (window as unknown as W).__reader.controller[m as string]!(...(a as unknown[])), [member, args] as const);
export const positionCount = (page: Page) => page.evaluate(() => (window as unknown as W).__reader.events.filter((e) => e[0] === 'position').length);
export const frames = (page: Page, n = 2) =>
  page.evaluate(async (count) => {
    for (let i = 0; i < count; i++) await new Promise((r) => requestAnimationFrame(r));
  }, n);
/** Waits until the reader has recorded a position at `verseId` past its first `after` ones, no slot of its band is still reading, and the face has loaded. */
export async function settledAt(page: Page, verseId: number, after: number) {
  await page.waitForFunction(
    ([v, n]) => {
      const at = (window as unknown as W).__reader.events.filter((e) => e[0] === 'position').slice(n);
      return (
        at.some((e) => (e[1] as { verseId?: number } | null)?.verseId === v) &&
        [...document.querySelectorAll('.qw-slot')].every((s) => s.querySelector('.qw-chapter') !== null) &&
        document.fonts.status === 'loaded'
      );
    },
    [verseId, after] as const,
  );
  await frames(page);
}
export async function landOn(page: Page, verseId: number, options: Record<string, unknown> = {}) {
  await ready(page);
  const before = await positionCount(page);
  await control(page, 'goToVerse', verseId, options);
  await settledAt(page, verseId, before);
}
// What the page draws after a call from outside any event is rendered in a later task: wait for it.
export const SETTLE = { timeout: 15_000 };
export const lastOf = (ev: Ev[], name: string) => ev.filter((e) => e[0] === name).at(-1);
