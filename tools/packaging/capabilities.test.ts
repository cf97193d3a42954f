// @vitest-environment node
// The window grant lists exactly the framework commands the page bridge can send, no more.
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';

type Fn = (...args: unknown[]) => unknown;

async function bridgeCommands(): Promise<Set<string>> {
  const source = readFileSync('shell/src/platform/page_bridge.js', 'utf8').replace(/\(__OSTRANE_LABEL__\);\s*$/, '("main");');
  const sent = new Set<string>();
  const window: Record<string, unknown> = {
    webkit: {
      messageHandlers: {
        ostrane: {
          postMessage: (m: { name: string }) => {
            sent.add(m.name);
            return Promise.resolve(JSON.stringify({ ok: true, value: m.name === 'plugin:store|get_store' ? 'prefs.json' : 1 }));
          },
        },
      },
    },
  };
  runInNewContext(source, { window, Promise, JSON, ArrayBuffer, Map, Object, String, console });
  const api = window.__OSTRANE__ as Record<string, unknown>;
  // Every member function of the page API, and of the stores it hands out, is called once.
  const visit = async (o: Record<string, unknown>) => {
    for (const [name, v] of Object.entries(o)) {
      if (name === 'invoke') continue;
      if (typeof v === 'function') {
        const out = await (v as Fn)('prefs.json', () => {}, {});
        if (typeof out === 'function') await (out as Fn)();
        else if (out !== null && typeof out === 'object') await visit(out as Record<string, unknown>);
      } else if (v !== null && typeof v === 'object') {
        await visit(v as Record<string, unknown>);
      }
    }
  };
  await visit(api);
  return new Set([...sent].filter((n) => n.startsWith('plugin:')).map((n) => n.slice('plugin:'.length).replace('|', ':')));
}

describe('the default capability', () => {
  it('grants exactly what the page bridge can issue, to the four window kinds', async () => {
    const cap = JSON.parse(readFileSync('capabilities/default.json', 'utf8')) as { windows: string[]; permissions: string[] };
    const issued = await bridgeCommands();
    expect(issued.size).toBeGreaterThan(20);
    expect([...cap.permissions].sort()).toEqual([...issued].sort());
    expect(new Set(cap.permissions).size).toBe(cap.permissions.length);
    expect(cap.windows).toEqual(['main', 'passage-*', 'refusal', 'topics']);
  });
});
