import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize } from 'node:path';

// The policy the shell sends with every HTML document, less the shell's own IPC origin.
export const PAGE_POLICY =
  "default-src 'self'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' data:; " +
  "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-src 'none'";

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
 * Serves the bundle folder, and the test pages under /test/. A test page may name the bundle's
 * style sheet with the placeholder "%BUNDLE_CSS%", filled from the bundle's index.html.
 */
export async function startStaticServer(bundleDir: string, pagesDir: string) {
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
        if (type.startsWith('text/html')) headers['Content-Security-Policy'] = PAGE_POLICY;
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
