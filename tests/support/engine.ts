// The real engine behind the page-side double: tools/bridge-run over the built content database
// and a throwaway data folder, one process per engine. Each request gets the bridge's own answer
// as the reply text the page bridge reads; the events the engine emits while answering are handed
// to onEvent, in order, after the reply.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import type { Page } from 'playwright-core';

const repo = resolve(process.cwd());

export interface EngineOptions {
  /** The bridge-run binary; OSTRANE_BRIDGE_RUN, else the debug build's. */
  binary?: string;
  /** The content database; OSTRANE_CONTENT, else the debug build's. */
  content?: string;
  /** Receives each engine event, as the event pump would send it to the pages. */
  onEvent?: (event: unknown) => void;
}

export interface Engine {
  readonly dataDir: string;
  /** Sends one command with its arguments as JSON text; answers the reply text {"ok":…} of the page bridge. */
  request(name: string, argsText: string): Promise<string>;
  onEvent: (event: unknown) => void;
  close(): Promise<void>;
}

export function engineBinary(): string {
  return process.env.OSTRANE_BRIDGE_RUN ?? join(repo, 'build/debug/tools/bridge-run/ostrane-bridge-run');
}

export function contentDatabase(): string {
  return process.env.OSTRANE_CONTENT ?? join(repo, 'build/debug/content/bsb.sqlite');
}

/** Starts the engine once its start-up line says the content was verified. */
export async function startEngine(options: EngineOptions = {}): Promise<Engine> {
  const binary = options.binary ?? engineBinary();
  const content = options.content ?? contentDatabase();
  for (const [what, path] of [['the bridge-run tool', binary], ['the content database', content]] as const) {
    if (!existsSync(path)) throw new Error(`${what} is not built at ${path} (build the debug configuration first)`);
  }
  const dataDir = await mkdtemp(join(tmpdir(), 'ostrane-engine-'));
  const child: ChildProcessWithoutNullStreams = spawn(binary, ['--data-dir', dataDir, '--content', content], {
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const waiting: { resolve: (text: string) => void; reject: (e: Error) => void }[] = [];
  let ended: Error | null = null;
  const engine: Engine = {
    dataDir,
    onEvent: options.onEvent ?? (() => undefined),
    request(name, argsText) {
      if (ended !== null) return Promise.reject(ended);
      return new Promise<string>((resolveReply, reject) => {
        waiting.push({ resolve: resolveReply, reject });
        child.stdin.write(`${JSON.stringify({ cmd: name, args: JSON.parse(argsText) as unknown })}\n`);
      });
    },
    async close() {
      if (child.exitCode === null && child.signalCode === null) {
        const gone = new Promise((r) => child.once('exit', r));
        child.stdin.end();
        await gone;
      }
      await rm(dataDir, { recursive: true, force: true });
    },
  };

  const finish = (why: Error) => {
    ended ??= why;
    for (const w of waiting.splice(0)) w.reject(ended);
  };
  child.once('error', (e) => finish(e));
  child.once('exit', (code, signal) => finish(new Error(`bridge-run ended (${signal ?? code})`)));

  // One line per reply, then one per event.
  createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line) as { ok?: unknown; err?: unknown; event?: unknown };
    if ('event' in message) {
      engine.onEvent(message.event);
      return;
    }
    const reply = 'ok' in message ? { ok: true, value: message.ok } : { ok: false, error: message.err };
    waiting.shift()?.resolve(JSON.stringify(reply));
  });

  const started = await new Promise<string>((resolveLine, reject) => {
    const lines = createInterface({ input: child.stderr });
    lines.once('line', resolveLine);
    child.once('exit', () => reject(new Error('bridge-run ended before it started')));
  });
  if (!started.endsWith('content verified')) {
    await engine.close();
    throw new Error(`the engine did not start: ${started}`);
  }
  return engine;
}

/**
 * Puts the engine behind a page's double: install the page with
 * nativeDoubleScript({ forward: ENGINE_FORWARD }) before calling this, and every command without a
 * responder goes to the engine, whose events reach the page's listeners as the pump sends them.
 */
export const ENGINE_FORWARD = '__ostraneEngine';

export async function attachEngine(page: Page, engine: Engine): Promise<void> {
  await page.exposeFunction(ENGINE_FORWARD, (name: string, argsText: string) => engine.request(name, argsText));
  engine.onEvent = (event) => {
    page
      .evaluate((e) => (window as unknown as { __OSTRANE_DOUBLE__: { emit(c: string, p: unknown): Promise<void> } }).__OSTRANE_DOUBLE__.emit('ostrane://event', e), event)
      .catch(() => undefined);
  };
}
