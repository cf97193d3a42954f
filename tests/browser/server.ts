import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

/** The production policy as the shell compiles it: the string literals of kProductionCsp, joined. */
export function shellPolicy(header: string = readFileSync(join(repo, 'shell/src/platform/assets.hpp'), 'utf8')): string {
  const m = /kProductionCsp\s*=\s*((?:\s*"(?:[^"\\]|\\.)*")+)\s*;/.exec(header);
  if (m?.[1] === undefined) throw new Error('assets.hpp defines no kProductionCsp');
  return Array.from(m[1].matchAll(/"((?:[^"\\]|\\.)*)"/g), (l) => JSON.parse(`"${l[1]}"`) as string).join('');
}

// The policy the shell sends with every response of the asset scheme.
export const PAGE_POLICY = shellPolicy();

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.map': 'application/json',
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
  '.lock': 'application/json',
};

/**
 * Serves the bundle folder, and the test pages under /test/, every response under the shell's
 * policy (unless told not to). A test page may name the bundle's style sheet with the
 * placeholder "%BUNDLE_CSS%", filled from the bundle's index.html.
 */
export async function startStaticServer(bundleDir: string, pagesDir: string, options: { policy?: boolean } = {}) {
  const policy = options.policy ?? true;
  const index = await readFile(join(bundleDir, 'index.html'), 'utf8');
  const css = /<link rel="stylesheet"[^>]*href="([^"]+)"/.exec(index)?.[1];
  if (css === undefined) throw new Error('the bundle has no style sheet');
  const requested: string[] = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent((req.url ?? '/').split('?')[0] ?? '/');
    requested.push(path);
    const fromPages = path.startsWith('/test/');
    const rel = normalize(fromPages ? path.slice('/test/'.length) : path.slice(1) || 'index.html');
    if (rel.startsWith('..')) {
      res.writeHead(403).end();
      return;
    }
    const file = join(fromPages ? pagesDir : bundleDir, rel);
    readFile(file).then(
      (body) => {
        const type = TYPES[extname(file)] ?? 'application/octet-stream';
        const headers: Record<string, string> = { 'Content-Type': type, 'Cache-Control': 'no-store' };
        if (policy) headers['Content-Security-Policy'] = PAGE_POLICY;
        const out = fromPages && type.startsWith('text/html') ? Buffer.from(body.toString('utf8').replace('%BUNDLE_CSS%', css)) : body;
        res.writeHead(200, headers).end(out);
      },
      () => res.writeHead(404).end(),
    );
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requested,
    close: () => new Promise<void>((r) => server.close(() => r())),
  };
}
