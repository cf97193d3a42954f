import { afterEach, describe, expect, it, vi } from 'vitest';

type Host = { setImmediate?: unknown; clearImmediate?: unknown };
const host = globalThis as Host;
const saved = { setImmediate: host.setImmediate, clearImmediate: host.clearImmediate };

/** The module loaded fresh into a page that has no setImmediate of its own, as this web engine's has none. */
async function freshInPageWithout() {
  vi.resetModules();
  delete host.setImmediate;
  delete host.clearImmediate;
  return import('./post-task');
}

/** Resolves once every message posted to the window before this call has been delivered. */
const messagesDelivered = () =>
  new Promise<void>((resolve) => {
    const tag = `drain-${Math.random()}`;
    const on = (e: MessageEvent) => {
      if (e.data !== tag) return;
      window.removeEventListener('message', on);
      resolve();
    };
    window.addEventListener('message', on);
    window.postMessage(tag, '*');
  });

afterEach(() => {
  host.setImmediate = saved.setImmediate;
  host.clearImmediate = saved.clearImmediate;
});

describe('a task posted to the window', () => {
  it('runs after the current task and its microtasks, in the order posted, and a cancelled one never runs', async () => {
    const { postTask, cancelTask } = await freshInPageWithout();
    const ran: string[] = [];
    postTask(() => ran.push('a'));
    const b = postTask(() => ran.push('b'));
    postTask(() => {
      ran.push('c');
      postTask(() => ran.push('posted by c'));
    });
    queueMicrotask(() => ran.push('microtask'));
    cancelTask(b);
    ran.push('sync');
    expect(ran).toEqual(['sync']);
    await messagesDelivered();
    await messagesDelivered();
    expect(ran).toEqual(['sync', 'microtask', 'a', 'c', 'posted by c']);
  });

  it('is heard by no other listener of the window, while other messages still reach them', async () => {
    const { postTask } = await freshInPageWithout();
    const heard: unknown[] = [];
    const listener = (e: MessageEvent) => heard.push(e.data);
    window.addEventListener('message', listener);
    try {
      let ran = false;
      postTask(() => (ran = true));
      window.postMessage('someone else', '*');
      await messagesDelivered();
      expect(ran).toBe(true);
      expect(heard.filter((d) => typeof d === 'string' && !d.startsWith('drain-'))).toEqual(['someone else']);
    } finally {
      window.removeEventListener('message', listener);
    }
  });

  it('gives a page without setImmediate one that posts such a task, with its arguments, and that can be cleared', async () => {
    await freshInPageWithout();
    const setImmediate = host.setImmediate as (f: (...a: unknown[]) => void, ...a: unknown[]) => unknown;
    const clearImmediate = host.clearImmediate as (id: unknown) => void;
    expect(typeof setImmediate).toBe('function');
    const got: unknown[][] = [];
    setImmediate((...a) => got.push(a), 1, 'two');
    const dropped = setImmediate(() => got.push(['dropped']));
    clearImmediate(dropped);
    expect(got).toEqual([]);
    await messagesDelivered();
    expect(got).toEqual([[1, 'two']]);
  });

  it("leaves a page's own setImmediate as it is", async () => {
    vi.resetModules();
    const own = () => undefined;
    host.setImmediate = own;
    await import('./post-task');
    expect(host.setImmediate).toBe(own);
  });
});

describe("the page's entry", () => {
  it('loads this module before anything else, so React finds setImmediate when its scheduler loads', async () => {
    const { readFileSync } = await import('node:fs');
    const entry = readFileSync(`${process.cwd()}/src/main.tsx`, 'utf8');
    const imports = [...entry.matchAll(/^import\s+(?:[^'"]*from\s+)?['"]([^'"]+)['"]/gm)].map((m) => m[1]);
    expect(imports[0]).toBe('./shared/post-task');
    expect(imports).toContain('react-dom/client');
  });
});
