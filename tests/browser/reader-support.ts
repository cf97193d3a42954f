// Builds the reader's test-only entry with the application's own build settings (its plugins,
// virtual modules and aliases) and serves it under the production policy.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll } from 'vitest';
import { launchChromium } from './chromium';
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

/** One browser and one built harness for a suite file, from its first test to its last. */
export function readerSuite() {
  let b: { context: BrowserContext; close: () => Promise<void> } | undefined;
  let h: { url: string; close: () => Promise<void> } | undefined;
  beforeAll(async () => {
    [b, h] = await Promise.all([launchChromium(), serveReaderHarness()]);
  });
  afterAll(async () => {
    await b?.close();
    await h?.close();
  });
  return {
    browser: {
      get context() {
        return b!.context;
      },
    },
    harness: {
      get url() {
        return h!.url;
      },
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
const bandWhole = () =>
  document.querySelectorAll('.qw-slot').length > 1 &&
  [...document.querySelectorAll('.qw-slot')].every((s) => s.querySelector('.qw-chapter') !== null) &&
  document.fonts.status === 'loaded';
/**
 * Waits until the reader has recorded a position at `verseId` past its first `after` ones and the
 * band around it stands still. A landed chapter first stands alone; the rest of its band joins
 * after it has painted. The first pass that sees that band whole may then add the chapter above
 * (a landing near its top) in the task after it, and that chapter's text, once answered, is kept
 * out of sight by the pass of the frame after its render. Until then a read of the page, or a
 * press on it, meets the text where the insertion pushed it. No growth follows by itself.
 */
export async function settledAt(page: Page, verseId: number, after: number) {
  await page.waitForFunction(
    ([v, n]) =>
      (window as unknown as W).__reader.events
        .filter((e) => e[0] === 'position')
        .slice(n)
        .some((e) => (e[1] as { verseId?: number } | null)?.verseId === v),
    [verseId, after] as const,
  );
  await page.waitForFunction(bandWhole);
  // A frame for that pass, and a task queued behind the growth it asks for.
  await page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(r));
    await new Promise((r) => setTimeout(r, 0));
  });
  await page.waitForFunction(bandWhole);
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

/**
 * An init script that watches the page's own script for a read of layout after a write to the
 * document in the same task (a forced layout). Each task starts clean: a timer, a frame, a
 * message, an idle callback, an event listener or an observer callback. `window.__layoutGuard.forced` lists each
 * read that followed a write, with the write and the read named.
 */
export const LAYOUT_GUARD = `(() => {
  const guard = { forced: [], dirty: null, frame: -1 };
  window.__layoutGuard = guard;
  const clean = () => { guard.dirty = null; };
  const at = () => (new Error().stack || '').split('\\n').slice(3, 6).join(' | ');
  const wrote = (what) => { if (guard.dirty === null) guard.dirty = what + ' at ' + at(); };
  const read = (what) => { if (guard.dirty !== null) guard.forced.push(guard.dirty + ' then ' + what + ' at ' + at()); };
  const wrapFn = (proto, name, hook) => {
    const f = proto[name];
    if (typeof f !== 'function') return;
    proto[name] = function (...a) { hook(name); return f.apply(this, a); };
  };
  const wrapGet = (proto, name) => {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || !d.get) return;
    Object.defineProperty(proto, name, { ...d, get() { read(name); return d.get.call(this); } });
  };
  const wrapSet = (proto, name) => {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || !d.set) return;
    Object.defineProperty(proto, name, { ...d, set(v) { wrote(name); d.set.call(this, v); } });
  };
  for (const n of ['getBoundingClientRect', 'getClientRects']) wrapFn(Element.prototype, n, read);
  for (const n of ['scrollTop', 'scrollLeft', 'scrollHeight', 'scrollWidth', 'clientHeight', 'clientWidth', 'clientTop', 'clientLeft']) wrapGet(Element.prototype, n);
  for (const n of ['offsetTop', 'offsetLeft', 'offsetWidth', 'offsetHeight']) wrapGet(HTMLElement.prototype, n);
  wrapFn(Range.prototype, 'getBoundingClientRect', read);
  for (const n of ['appendChild', 'insertBefore', 'removeChild', 'replaceChild']) wrapFn(Node.prototype, n, wrote);
  for (const n of ['setAttribute', 'removeAttribute', 'toggleAttribute', 'remove', 'append', 'prepend', 'before', 'after', 'replaceWith']) wrapFn(Element.prototype, n, wrote);
  for (const n of ['add', 'remove', 'toggle', 'replace']) wrapFn(DOMTokenList.prototype, n, wrote);
  wrapFn(CSSStyleDeclaration.prototype, 'setProperty', wrote);
  wrapSet(Node.prototype, 'textContent');
  wrapSet(CharacterData.prototype, 'data');
  wrapSet(Node.prototype, 'nodeValue');
  wrapSet(Element.prototype, 'scrollTop');
  wrapSet(Element.prototype, 'className');
  wrapSet(Element.prototype, 'innerHTML');
  // Task starts.
  const task = (f) => (typeof f !== 'function' ? f : function (...a) { clean(); return f.apply(this, a); });
  for (const n of ['setTimeout', 'setInterval']) { const t = window[n]; window[n] = (f, ...r) => t(task(f), ...r); }
  if (window.requestIdleCallback) { const ric = window.requestIdleCallback; window.requestIdleCallback = (f, o) => ric(task(f), o); }
  const raf = window.requestAnimationFrame;
  window.requestAnimationFrame = (f) => raf((ts) => { if (ts !== guard.frame) { guard.frame = ts; clean(); } f(ts); });
  const onmessage = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', { ...onmessage, set(f) { onmessage.set.call(this, task(f)); } });
  const listen = EventTarget.prototype.addEventListener;
  const wrapped = new WeakMap();
  EventTarget.prototype.addEventListener = function (type, f, o) {
    if (typeof f !== 'function') return listen.call(this, type, f, o);
    let w = wrapped.get(f);
    if (!w) { w = task(f); wrapped.set(f, w); }
    return listen.call(this, type, w, o);
  };
  const unlisten = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.removeEventListener = function (type, f, o) { return unlisten.call(this, type, (f && wrapped.get(f)) || f, o); };
  for (const O of ['ResizeObserver', 'IntersectionObserver']) {
    const C = window[O];
    window[O] = class extends C { constructor(f, o) { super(task(f), o); } };
  }
})();`;
