// One chromium and one real engine for a whole suite file, and the pages they serve: each page's
// double forwards every command it has no responder for to the engine, and the engine's events
// reach the page last attached.
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, inject } from 'vitest';
import { attachEngine, ENGINE_FORWARD, startEngine, type Engine } from '../support/engine';
import { nativeDoubleScript } from '../support/native-double.js';
import { launchChromium } from './chromium';

/** A stored preference file: not a first launch, so the tour stays closed. */
export const SEEN = { 'app.firstRunStrip': 'dismissed' };

export interface EnginePageOptions {
  /** The window label the page's client sees (default "main"). */
  label?: string;
  /** The stored preferences (default SEEN). */
  store?: Record<string, unknown>;
  responders?: Record<string, unknown>;
  /** The page's address under the bundle (default "/index.html"). */
  path?: string;
  /** The viewport; the browser's own when not given. */
  size?: { width: number; height: number };
  /** Scripts run before the page's own, after the double. */
  initScripts?: string[];
  /** Also count console errors, except failed loads, as problems. */
  consoleErrors?: boolean;
}

export interface EngineSuite {
  readonly browser: { context: BrowserContext; close: () => Promise<void> };
  readonly engine: Engine;
  /** Opens a page on the engine; problems collects its uncaught errors. */
  open(options?: EnginePageOptions): Promise<{ page: Page; problems: string[] }>;
}

/** Starts the browser and the engine before the file's tests and ends both after them. */
export function engineSuite(): EngineSuite {
  const baseUrl = inject('baseUrl');
  let browser: EngineSuite['browser'] | undefined;
  let engine: Engine | undefined;
  beforeAll(async () => {
    [browser, engine] = await Promise.all([launchChromium(), startEngine()]);
  });
  afterAll(async () => {
    await browser?.close();
    await engine?.close();
  });
  const started = <T>(what: T | undefined): T => {
    if (what === undefined) throw new Error('the browser and the engine start before the tests');
    return what;
  };
  return {
    get browser() {
      return started(browser);
    },
    get engine() {
      return started(engine);
    },
    async open(options = {}) {
      const page = await started(browser).context.newPage();
      const problems: string[] = [];
      page.on('pageerror', (e) => problems.push(String(e)));
      if (options.consoleErrors === true) {
        page.on('console', (m) => {
          if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text());
        });
      }
      if (options.size !== undefined) await page.setViewportSize(options.size);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      await attachEngine(page, started(engine));
      await page.addInitScript({
        content: nativeDoubleScript({
          label: options.label ?? 'main',
          forward: ENGINE_FORWARD,
          store: options.store ?? SEEN,
          ...(options.responders !== undefined ? { responders: options.responders } : {}),
        }),
      });
      for (const content of options.initScripts ?? []) await page.addInitScript({ content });
      await page.goto(`${baseUrl}${options.path ?? '/index.html'}`);
      return { page, problems };
    },
  };
}
