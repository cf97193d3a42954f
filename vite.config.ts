import { createHash } from 'node:crypto';
import { createRequire } from 'node:module';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';
import react from '@vitejs/plugin-react';
import MagicString from 'magic-string';
import { expandCustomMedia, readTokens, staleOutputs } from './design/generate.mjs';
import { createLogger, defineConfig, type Plugin } from 'vite';
import { licenceNotices } from './tools/licenses/notices.mjs';
import { buildSettings } from './tools/licenses/settings.mjs';

const here = dirname(fileURLToPath(import.meta.url));

// The scripture face comes from Debian's fonts-sil-charis and is shipped unchanged.
const CHARIS_DIR = process.env.OSTRANE_CHARIS_DIR ?? '/usr/share/fonts/truetype/charis';
const CHARIS_DOC = process.env.OSTRANE_CHARIS_DOC ?? '/usr/share/doc/fonts-sil-charis';
export const CHARIS_FACES = [
  'CharisSIL-Regular.ttf',
  'CharisSIL-Italic.ttf',
  'CharisSIL-Bold.ttf',
  'CharisSIL-BoldItalic.ttf',
];
const STATIC_PAGES = ['refusal.html', 'refusal.js', 'refusal.css'];

function readDoc(name: string): Buffer {
  const plain = join(CHARIS_DOC, name);
  if (existsSync(plain)) return readFileSync(plain);
  return gunzipSync(readFileSync(`${plain}.gz`));
}

// Debian keeps the licence inside its copyright file, as the stanza "License: OFL-1.1-RFN"
// with every line indented by one space and blank lines written as " .".
function charisLicence(): Buffer {
  const lines = readFileSync(join(CHARIS_DOC, 'copyright'), 'utf8').split('\n');
  // The stanza with the text is the one whose next line is indented; Files stanzas only name it.
  const start = lines.findIndex((l, i) => /^License: OFL-1\.1/.test(l) && (lines[i + 1] ?? '').startsWith(' '));
  if (start < 0) throw new Error('fonts-sil-charis: no licence stanza in the copyright file');
  const body: string[] = [];
  for (const line of lines.slice(start + 1)) {
    if (!line.startsWith(' ')) break;
    body.push(line === ' .' ? '' : line.slice(1));
  }
  return Buffer.from(`${body.join('\n').trimEnd()}\n`, 'utf8');
}

function charisRelease(): string {
  const fontlog = readDoc('FONTLOG.txt').toString('utf8');
  // The change log lists the newest release first: "### 9 Feb 2022 (...) Charis SIL version 6.101".
  const m = /^###.*Charis SIL version (\d+(?:\.\d+)+)/m.exec(fontlog);
  if (m?.[1] === undefined) throw new Error('fonts-sil-charis: no release in FONTLOG.txt');
  return m[1];
}

/** The files served under /fonts/, path to content. */
export function fontFiles(): Map<string, Buffer> {
  const files = new Map<string, Buffer>();
  for (const face of CHARIS_FACES) files.set(`fonts/${face}`, readFileSync(join(CHARIS_DIR, face)));
  files.set('fonts/CharisSIL-OFL.txt', charisLicence());
  files.set('fonts/FONTLOG.txt', readDoc('FONTLOG.txt'));
  const digests: Record<string, string> = {};
  for (const [path, content] of files) {
    digests[path.slice('fonts/'.length)] = createHash('sha256').update(content).digest('hex');
  }
  const lock = { family: 'Charis SIL', release: charisRelease(), licence: 'OFL-1.1', files: digests };
  files.set('fonts/charis-sil.lock', Buffer.from(`${JSON.stringify(lock, null, 2)}\n`, 'utf8'));
  return files;
}

/** The font family's licence entry: its texts are exactly the files served under /fonts/. */
export function fontEntry() {
  const files = fontFiles();
  const text = (name: string) => (files.get(`fonts/${name}`) as Buffer).toString('utf8');
  return {
    ecosystem: 'font',
    name: 'Charis SIL',
    version: charisRelease(),
    spdx: 'OFL-1.1',
    texts: [text('CharisSIL-OFL.txt'), text('FONTLOG.txt')],
  };
}

const TYPES: Record<string, string> = {
  '.ttf': 'font/ttf',
  '.txt': 'text/plain; charset=utf-8',
  '.lock': 'application/json',
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
};

// The design layer is generated from design/tokens.json; a build or a dev server over stale
// generated files would ship a look the tokens no longer give, so both refuse to start.
export function designCurrent(check: () => string[] = () => staleOutputs()): Plugin {
  return {
    name: 'ostrane-design-current',
    buildStart() {
      const stale = check();
      if (stale.length > 0) this.error(`the generated design files are out of date (run npm run design): ${stale.join(', ')}`);
    },
  };
}

// The style sheets name the token breakpoints as custom media, (--zvo-below-sm) or
// (--zvo-from-md); the build puts the token file's widths in their place.
export function tokenMedia(tokens: unknown = readTokens()) {
  return {
    postcssPlugin: 'ostrane-token-media',
    AtRule: {
      media(rule: { params: string }) {
        if (rule.params.includes('(--zvo-')) rule.params = expandCustomMedia(tokens, rule.params);
      },
    },
  };
}

// The page bridge the shell injects, as a module for the test double: "ostrane:page-bridge"
// exports installPageBridge(window, label), the bridge's own text run on the given window, and
// PAGE_BRIDGE_BODY, the same text for a page script. No page of the application imports it.
const PAGE_BRIDGE = resolve(here, 'shell/src/platform/page_bridge.js');
const PAGE_BRIDGE_ID = 'ostrane:page-bridge';

export function pageBridgeModuleText(source: string = readFileSync(PAGE_BRIDGE, 'utf8')): string {
  const at = source.lastIndexOf('__OSTRANE_LABEL__');
  if (at < 0) throw new Error('page_bridge.js has no label placeholder');
  const body = `${source.slice(0, at)}__windowLabel${source.slice(at + '__OSTRANE_LABEL__'.length)}`;
  return `export function installPageBridge(window, __windowLabel) {\n${body}\n}\nexport const PAGE_BRIDGE_BODY = ${JSON.stringify(body)};\n`;
}

const pageBridgeHooks = {
  resolveId(id: string) {
    return id === PAGE_BRIDGE_ID ? `\0${PAGE_BRIDGE_ID}` : null;
  },
  load(this: { addWatchFile(path: string): void }, id: string) {
    if (id !== `\0${PAGE_BRIDGE_ID}`) return null;
    this.addWatchFile(PAGE_BRIDGE);
    return pageBridgeModuleText();
  },
};

export function pageBridgeModule(): Plugin {
  return { name: 'ostrane-page-bridge', ...pageBridgeHooks };
}

// React and React DOM are CommonJS, so every call the bundle makes through a named import reads a
// property of the package's exports object ("h.useState(", "j.jsx("). The application's imports of
// them go through a module that binds each name once, as the package set it, to a local the
// minifier can shorten; the packages' own imports of each other are left as they are.
export const BOUND_PACKAGES = ['react', 'react/jsx-runtime', 'react-dom', 'react-dom/client'];
const BOUND_PREFIX = '\0ostrane-bound:';
const requireHere = createRequire(import.meta.url);

/** The binding module's text: one constant per named export of the package. */
export function boundModuleText(spec: string, names: readonly string[] = Object.keys(requireHere(spec) as object)): string {
  const own = names.filter((n) => /^[A-Za-z_$][\w$]*$/.test(n) && n !== 'default');
  return [`import * as bound from ${JSON.stringify(spec)};`, ...own.map((n) => `export const ${n} = bound.${n};`), ''].join('\n');
}

export function boundPackages(): Plugin {
  return {
    name: 'ostrane-bound-packages',
    apply: 'build',
    enforce: 'pre',
    resolveId(source, importer) {
      if (!BOUND_PACKAGES.includes(source) || importer === undefined) return null;
      if (importer.startsWith(BOUND_PREFIX) || importer.includes('/node_modules/')) return null;
      return `${BOUND_PREFIX}${source}`;
    },
    load(id) {
      return id.startsWith(BOUND_PREFIX) ? boundModuleText(id.slice(BOUND_PREFIX.length)) : null;
    },
  };
}

// With module preloads off and one style sheet, no lazy import has anything to load beside its
// own chunk; the build still wraps each in a helper made to fetch those. The helper becomes the
// plain call, and each wrap of a plain import, or of one read through a getter (`.then((m) =>
// () => m.X)`, which the thunk form answers), becomes the import itself.
export const PRELOAD_HELPER = '\0vite/preload-helper.js';
export const DIRECT_PRELOAD = 'export const __vitePreload = (load) => load();\nexport const __vitePreloadThunk = (load) => load().then((get) => get?.());\n';

const WRAP_OPEN = /__vitePreload(Thunk)?\(/g;
const WRAP_CLOSE = /, __VITE_PRELOAD__\w+\)/g;
const PLAIN_LOAD = /^\(\) => (import\("[^"]+"\))$/;
const GETTER_LOAD = /^\(\) => (import\("[^"]+"\))\.then\(\(([\w$]+)\) => \(\) => \2((?:\.[\w$]+)+)\)$/;

/** The chunk's code with every wrap of a plain or getter import made the import; null when none is. */
export function unwrapLazyImports(code: string): MagicString | null {
  let s: MagicString | null = null;
  for (const open of code.matchAll(WRAP_OPEN)) {
    const from = open.index + open[0].length;
    WRAP_CLOSE.lastIndex = from;
    const close = WRAP_CLOSE.exec(code);
    if (close === null) break;
    const inner = code.slice(from, close.index);
    const thunk = open[1] !== undefined;
    const plain = thunk ? null : PLAIN_LOAD.exec(inner);
    const getter = thunk ? GETTER_LOAD.exec(inner) : null;
    const by = plain !== null ? plain[1]! : getter !== null ? `${getter[1]}.then((${getter[2]}) => ${getter[2]}${getter[3]})` : null;
    if (by === null) continue;
    s ??= new MagicString(code);
    s.overwrite(open.index, close.index + close[0].length, by);
  }
  return s;
}

export function directLazyImports(): Plugin {
  return {
    name: 'ostrane-direct-lazy-imports',
    apply: 'build',
    enforce: 'pre',
    resolveId(source) {
      return source === PRELOAD_HELPER ? PRELOAD_HELPER : null;
    },
    load(id) {
      return id === PRELOAD_HELPER ? DIRECT_PRELOAD : null;
    },
    renderChunk(code) {
      const s = unwrapLazyImports(code);
      return s === null ? null : { code: s.toString(), map: s.generateMap({ hires: true }) };
    },
  };
}

/** Emits the fonts and the static pages with fixed names beside the bundle. */
export function ostraneStatic(options: { pages?: boolean } = {}): Plugin {
  const pages = options.pages ?? true;
  const staticFiles = () => {
    const files = fontFiles();
    if (pages) for (const p of STATIC_PAGES) files.set(p, readFileSync(resolve(here, 'public', p)));
    return files;
  };
  return {
    name: 'ostrane-static',
    ...pageBridgeHooks,
    generateBundle() {
      for (const [fileName, source] of staticFiles()) {
        this.emitFile({ type: 'asset', fileName, source: new Uint8Array(source) });
      }
    },
    configureServer(server) {
      const files = staticFiles();
      server.middlewares.use((req, res, next) => {
        const path = (req.url ?? '').split('?')[0]?.replace(/^\//, '') ?? '';
        const body = files.get(path);
        if (body === undefined) return next();
        const ext = path.slice(path.lastIndexOf('.'));
        res.setHeader('Content-Type', TYPES[ext] ?? 'application/octet-stream');
        res.end(body);
      });
    },
  };
}

// The style sheets name the fonts by their served path, which the build emits itself; Vite's
// notice that it left those addresses alone is expected and would only be noise.
const logger = createLogger();
const expected = (msg: string) => /\/fonts\/CharisSIL-\w+\.ttf.*didn't resolve at build time/s.test(msg);
for (const level of ['warn', 'warnOnce'] as const) {
  const log = logger[level].bind(logger);
  logger[level] = (msg, options) => {
    if (!expected(msg)) log(msg, options);
  };
}

export default defineConfig({
  customLogger: logger,
  root: resolve(here, 'public'),
  publicDir: false,
  base: '/',
  css: { postcss: { plugins: [tokenMedia()] } },
  plugins: [designCurrent(), boundPackages(), directLazyImports(), react(), ostraneStatic(), licenceNotices({ root: here, font: fontEntry }), buildSettings({ root: here })],
  resolve: {
    alias: [
      { find: 'zvo-theme', replacement: resolve(here, 'src/design/zvo-theme.ts') },
      // The pages live in public/, the code beside it: "/src/" names the code in both build and dev.
      { find: /^\/src\//, replacement: `${resolve(here, 'src')}/` },
    ],
  },
  server: { fs: { allow: [here] } },
  build: {
    outDir: resolve(here, 'dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: true,
    target: 'es2022',
    // WebKitGTK 2.50 and Debian's chromium read OKLCH and nesting; no fallbacks are transpiled.
    cssTarget: ['safari17', 'chrome120'],
    // Both engines load module preloads themselves, and the screens loaded later are fetched from
    // memory and preloaded at idle, so no preload polyfill rides in the main script (nor, through
    // directLazyImports, the preload helper).
    modulePreload: false,
    rollupOptions: {
      input: resolve(here, 'public/index.html'),
    },
  },
});
