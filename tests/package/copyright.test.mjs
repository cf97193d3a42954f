// The package's copyright file against the licence notices the built bundle carries (what the
// About pane shows): the same application licence, and every npm package and font of the bundle
// under its own licence with its texts, nothing more.
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import { bundledNotices } from '../../tools/packaging/copyright.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const DEB = process.env.OSTRANE_PACKAGE_DEB;
const WORK = process.env.OSTRANE_PACKAGE_WORK;

/** DEP-5 paragraphs as maps of field name to value lines (continuations unindented, " ." blank). */
function paragraphs(text) {
  return text
    .split(/\n(?:[ \t]*\n)+/)
    .filter((p) => p.trim() !== '')
    .map((p) => {
      const fields = new Map();
      let current = null;
      for (const line of p.replace(/\n+$/, '').split('\n')) {
        if (/^[ \t]/.test(line)) {
          assert.ok(current, `a continuation line opens a paragraph: ${line}`);
          current.push(line.trim() === '.' ? '' : line.slice(1));
        } else {
          const m = /^([A-Za-z-]+):[ \t]?(.*)$/.exec(line);
          assert.ok(m, `not a field: ${line}`);
          current = [m[2]];
          fields.set(m[1], current);
        }
      }
      return fields;
    });
}

const norm = (t) => t.split('\n').map((l) => l.trimEnd()).join('\n').trim();
const body = (lines) => norm(lines.slice(1).join('\n'));

test('the copyright file agrees with the bundle', async (t) => {
  assert.ok(DEB && WORK, 'OSTRANE_PACKAGE_DEB and OSTRANE_PACKAGE_WORK must be set');
  assert.ok(existsSync(DEB), `no package at ${DEB}: ./dev test makes it (see tests/package/CMakeLists.txt)`);
  rmSync(WORK, { recursive: true, force: true });
  mkdirSync(WORK, { recursive: true });
  execFileSync('dpkg-deb', ['-x', DEB, WORK]);
  const doc = readFileSync(path.join(WORK, 'usr/share/doc/ostrane-bible-app/copyright'), 'utf8');
  const [header, ...files] = paragraphs(doc);
  const notices = await bundledNotices(path.join(ROOT, 'dist'));
  const byFiles = (pattern) => files.filter((p) => (p.get('Files')?.[0] ?? '').split(/\s+/).includes(pattern));

  await t.test('the header names the format and the maintainer', () => {
    assert.equal(header.get('Format')?.[0], 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/');
    const maintainer = execFileSync('dpkg-deb', ['-f', DEB, 'Maintainer'], { encoding: 'utf8' }).trim();
    assert.equal(header.get('Upstream-Contact')?.[0], maintainer);
  });

  await t.test('every Files paragraph has a copyright and a licence', () => {
    for (const p of files) {
      assert.ok(p.get('Copyright')?.[0], `${p.get('Files')}: no Copyright`);
      assert.ok(p.get('License')?.[0], `${p.get('Files')}: no License`);
      assert.ok(body(p.get('License')).length > 0, `${p.get('Files')}: the licence has no text`);
    }
  });

  await t.test("the application's licence is the bundle's", () => {
    const [app] = byFiles('*');
    assert.ok(app, 'no Files: * paragraph');
    assert.equal(app.get('License')[0], /^SPDX-License-Identifier:\s*(\S+)/m.exec(notices.appLicense)?.[1]);
    assert.equal(body(app.get('License')), norm(notices.appLicense));
  });

  await t.test("the scripture's public-domain statement is the packaged content's", () => {
    const db = path.join(WORK, 'usr/lib/ostrane-bible-app/content/bsb.sqlite');
    const statement = execFileSync(
      'sqlite3',
      ['-readonly', db, "SELECT value FROM content_meta WHERE key = 'attribution_scripture_text'"],
      { encoding: 'utf8' },
    ).trim();
    assert.ok(statement.length > 0);
    const pd = files.filter((p) => p.get('License')[0] === 'public-domain');
    assert.equal(pd.length, 1);
    assert.ok(body(pd[0].get('License')).includes(statement));
  });

  const shipped = notices.entries.filter((e) => e.ecosystem === 'npm' || e.ecosystem === 'font');
  await t.test('the bundle ships npm packages and a font', () => {
    assert.ok(shipped.some((e) => e.ecosystem === 'npm'));
    assert.ok(shipped.some((e) => e.ecosystem === 'font'));
  });
  for (const e of shipped) {
    await t.test(`${e.ecosystem} ${e.name} ${e.version}: its licence and texts`, () => {
      const named = files.filter((p) => {
        const list = /: (.*)\.$/.exec(p.get('Comment')?.join(' ') ?? '')?.[1] ?? '';
        return list.split(', ').includes(`${e.name} ${e.version}`);
      });
      assert.equal(named.length, 1, `paragraphs naming ${e.name} ${e.version}: ${named.length}`);
      const [p] = named;
      assert.equal(p.get('License')[0], e.spdx);
      if (e.ecosystem === 'npm') assert.ok(p.get('Files')[0].split(/\s+/).includes(`node_modules/${e.name}/*`));
      const licence = body(p.get('License'));
      for (const id of e.textIds ?? []) assert.ok(licence.includes(norm(notices.texts[id])), `text ${id} is missing`);
    });
  }

  await t.test('no npm package is listed that the bundle does not ship', () => {
    const listed = files.flatMap((p) =>
      (p.get('Files')?.[0] ?? '').split(/\s+/).flatMap((f) => /^node_modules\/(.+)\/\*$/.exec(f)?.[1] ?? []),
    );
    assert.deepEqual(listed.sort(), shipped.filter((e) => e.ecosystem === 'npm').map((e) => e.name).sort());
  });
});
