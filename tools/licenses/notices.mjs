// The licence notices of what ships: the web front end's packages (the lockfile's production
// closure), the Debian packages of every shared library the program loads, and the font.
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, readdirSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

export const NOTE =
  'The licence of this application and the notices of every package and font it ships, gathered when it was built.';

export const textId = (text) => createHash('sha256').update(text, 'utf8').digest('hex').slice(0, 12);

const NOTICE_FILE = /^(licen[cs]e|copying|notice)([.-].*)?$/i;

/** The packages of the lockfile that ship: every entry not marked as a development dependency. */
export function productionPackages(lock) {
  const out = [];
  for (const [path, meta] of Object.entries(lock.packages ?? {})) {
    if (path === '' || meta.dev === true || meta.devOptional === true) continue;
    const name = meta.name ?? path.slice(path.lastIndexOf('node_modules/') + 'node_modules/'.length);
    out.push({ path, name });
  }
  return out;
}

/** npm entries with their licence texts read from node_modules under root. */
export function npmEntries(root) {
  const lock = JSON.parse(readFileSync(join(root, 'package-lock.json'), 'utf8'));
  return productionPackages(lock).map(({ path, name }) => {
    const dir = join(root, path);
    const pkg = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
    const spdx = typeof pkg.license === 'string' ? pkg.license : (pkg.license?.type ?? 'see the licence text');
    const texts = readdirSync(dir)
      .filter((f) => NOTICE_FILE.test(f))
      .sort()
      .map((f) => readFileSync(join(dir, f), 'utf8'));
    return { ecosystem: 'npm', name, version: pkg.version, spdx, texts };
  });
}

export function linkModules(file = join(here, 'link-modules.txt')) {
  return readFileSync(file, 'utf8')
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l !== '' && !l.startsWith('#'));
}

/** Builds a do-nothing program linked like the application, for its library closure. */
export function buildProbe(dir) {
  const src = join(dir, 'probe.cc');
  const out = join(dir, 'probe');
  writeFileSync(src, 'int main() { return 0; }\n');
  const libs = execFileSync('pkg-config', ['--libs', ...linkModules()], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('c++', [src, '-o', out, '-Wl,--no-as-needed', ...libs, '-pthread'], { stdio: ['ignore', 'ignore', 'inherit'] });
  return out;
}

// Runtimes of instrumented builds never ship.
const INSTRUMENTATION = /^lib(asan|ubsan|tsan|lsan)\.so/;

/** The shared libraries a program loads, as ldd resolves them (sorted, instrumentation left out). */
export function lddClosure(program) {
  const out = execFileSync('ldd', [program], { encoding: 'utf8' });
  const libs = new Set();
  for (const line of out.split('\n')) {
    const m = /^\s*(\S+)\s+=>\s+(\/\S+)/.exec(line) ?? /^\s*(\/\S+)\s+\(/.exec(line);
    if (m === null) continue;
    const path = m[2] ?? m[1];
    const base = path.slice(path.lastIndexOf('/') + 1);
    if (INSTRUMENTATION.test(base)) continue;
    libs.add(path);
  }
  return [...libs].sort();
}

function spellings(path) {
  const tries = [path];
  const swap = (p) => (p.startsWith('/usr/') ? p.slice(4) : `/usr${p}`);
  tries.push(swap(path));
  try {
    const real = realpathSync(path);
    tries.push(real, swap(real));
  } catch {
    // a dangling name is looked up as written
  }
  return [...new Set(tries)];
}

/** The owning package of each library, with one query for them all (dpkg reads its lists once). */
function dpkgOwners(libs) {
  const wanted = libs.map(spellings);
  const run = spawnSync('dpkg-query', ['-S', ...new Set(wanted.flat())], { encoding: 'utf8', maxBuffer: 64 << 20 });
  const owner = new Map();
  for (const line of run.stdout.split('\n')) {
    if (line.startsWith('diversion')) continue;
    // "libfoo1:amd64: /usr/lib/..."; a path shared by several packages lists them with commas.
    const at = line.lastIndexOf(': /');
    if (at < 0) continue;
    owner.set(line.slice(at + 2), line.slice(0, at).split(',')[0].trim());
  }
  return libs.map((lib, i) => {
    const found = wanted[i].map((p) => owner.get(p)).find((o) => o !== undefined);
    if (found === undefined) throw new Error(`no Debian package owns ${lib}`);
    return found;
  });
}

/** The licence expression of a Debian copyright file: the Files stanzas' distinct License names. */
export function debianExpression(copyright) {
  if (!/^Format:/m.test(copyright.split('\n\n')[0] ?? '')) return 'see the licence text';
  const names = [];
  for (const stanza of copyright.split(/\n[ \t]*\n/)) {
    if (!/^Files:/m.test(stanza)) continue;
    const m = /^License:[ \t]*(.*)$/m.exec(stanza);
    const name = m?.[1]?.trim();
    if (name && !names.includes(name)) names.push(name);
  }
  return names.length > 0 ? names.join(' AND ') : 'see the licence text';
}

/** The common licence texts a copyright file names by path. */
export function commonLicences(copyright, dir = '/usr/share/common-licenses') {
  const seen = new Set();
  for (const m of copyright.matchAll(/\/usr\/share\/common-licenses\/([A-Za-z0-9.+_-]+[A-Za-z0-9+_-])/g)) seen.add(m[1]);
  return [...seen]
    .sort()
    .filter((name) => existsSync(join(dir, name)))
    .map((name) => readFileSync(join(dir, name), 'utf8'));
}

export function debianEntries(program, docRoot = '/usr/share/doc') {
  const packages = [...new Set(dpkgOwners(lddClosure(program)))];
  const versions = new Map();
  const listed = execFileSync('dpkg-query', ['-W', '-f=${Package}:${Architecture}\t${Version}\n', ...packages], { encoding: 'utf8' });
  for (const line of listed.split('\n')) {
    const [qualified, version] = line.split('\t');
    if (version === undefined) continue;
    versions.set(qualified, version);
    versions.set(qualified.split(':')[0], version);
  }
  return packages.map((qualified) => {
    const name = qualified.split(':')[0];
    const copyright = readFileSync(join(docRoot, name, 'copyright'), 'utf8');
    if (!versions.has(qualified) && !versions.has(name)) throw new Error(`dpkg-query knows no version of ${qualified}`);
    return {
      ecosystem: 'debian',
      name,
      version: versions.get(qualified) ?? versions.get(qualified.split(':')[0]),
      spdx: debianExpression(copyright),
      texts: [copyright, ...commonLicences(copyright)],
    };
  });
}

/** The module's data: each distinct text once under its id, entries by name. */
export function assemble({ appLicense, entries }) {
  const texts = {};
  const out = entries.map(({ texts: own, ...entry }) => {
    const ids = [];
    for (const t of own) {
      const id = textId(t);
      texts[id] = t;
      if (!ids.includes(id)) ids.push(id);
    }
    return ids.length > 0 ? { ...entry, textIds: ids } : entry;
  });
  out.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : a.ecosystem < b.ecosystem ? -1 : 1));
  if (!out.some((e) => e.ecosystem === 'font' && (e.textIds?.length ?? 0) > 0)) {
    throw new Error('the licence notices carry no font licence text');
  }
  return { note: NOTE, appLicense, entries: out, texts };
}

/** Fails when the bundle's packages and the notices' packages differ. */
export function checkBundled(bundled, listed) {
  const a = [...new Set(bundled)].sort();
  const b = [...new Set(listed)].sort();
  const missing = a.filter((n) => !b.includes(n));
  const extra = b.filter((n) => !a.includes(n));
  if (missing.length > 0 || extra.length > 0) {
    const parts = [];
    if (missing.length > 0) parts.push(`bundled but without a notice: ${missing.join(', ')}`);
    if (extra.length > 0) parts.push(`listed but not bundled: ${extra.join(', ')}`);
    throw new Error(`licence notices: ${parts.join('; ')}`);
  }
}

/** The package a bundled module id comes from, or null for the application's own code. */
export function packageOfModule(id) {
  const at = id.lastIndexOf('/node_modules/');
  if (at < 0) return null;
  const rest = id.slice(at + '/node_modules/'.length).split('/');
  return rest[0]?.startsWith('@') ? `${rest[0]}/${rest[1]}` : (rest[0] ?? null);
}

/** Everything, for the build: the probe is made in a temporary folder and removed. */
export function generateNotices({ root, fonts }) {
  const dir = mkdtempSync(join(tmpdir(), 'ostrane-probe-'));
  try {
    const probe = buildProbe(dir);
    return assemble({
      appLicense: readFileSync(join(root, 'LICENSE'), 'utf8'),
      entries: [...npmEntries(root), ...debianEntries(probe), fonts],
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const NOTICES_MODULE = 'virtual:licence-notices';

/**
 * The build's plugin: serves the notices as a module, and fails the build when the bundle's
 * packages and the notices' npm entries differ. `font` gives the font family's entry.
 */
export function licenceNotices({ root, font }) {
  const resolved = `\0${NOTICES_MODULE}`;
  let notices = null;
  return {
    name: 'ostrane-licence-notices',
    resolveId(id) {
      return id === NOTICES_MODULE ? resolved : null;
    },
    load(id) {
      if (id !== resolved) return null;
      notices ??= generateNotices({ root, fonts: font() });
      // A JSON text parses much faster than the same data as an object literal.
      return `export const THIRD_PARTY_LICENSES = JSON.parse(${JSON.stringify(JSON.stringify(notices))});\n`;
    },
    generateBundle(_options, bundle) {
      const bundled = [];
      for (const out of Object.values(bundle)) {
        if (out.type !== 'chunk') continue;
        for (const id of Object.keys(out.modules)) {
          const name = packageOfModule(id);
          if (name !== null) bundled.push(name);
        }
      }
      const listed = productionPackages(JSON.parse(readFileSync(join(root, 'package-lock.json'), 'utf8'))).map((p) => p.name);
      try {
        checkBundled(bundled, listed);
      } catch (e) {
        this.error(e instanceof Error ? e.message : String(e));
      }
    },
  };
}
