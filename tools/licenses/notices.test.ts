// @vitest-environment node
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import {
  assemble,
  buildProbe,
  checkBundled,
  commonLicences,
  debianEntries,
  debianExpression,
  lddClosure,
  npmEntries,
  packageOfModule,
} from './notices.mjs';

const MIT = 'MIT License\n\nPermission is hereby granted, free of charge.\n';
const tree = mkdtempSync(join(tmpdir(), 'ostrane-notices-'));
afterAll(() => rmSync(tree, { recursive: true, force: true }));

function put(path: string, content: string) {
  mkdirSync(join(tree, path, '..'), { recursive: true });
  writeFileSync(join(tree, path), content);
}

put(
  'package-lock.json',
  JSON.stringify({
    lockfileVersion: 3,
    packages: {
      '': { name: 'app', version: '1.0.0' },
      'node_modules/zeta': { version: '2.0.0' },
      'node_modules/@scope/alpha': { version: '0.1.0' },
      'node_modules/builder': { version: '9.9.9', dev: true },
      'node_modules/maybe': { version: '1.1.1', devOptional: true },
      'node_modules/bare': { version: '3.0.0' },
    },
  }),
);
put('node_modules/zeta/package.json', JSON.stringify({ name: 'zeta', version: '2.0.0', license: 'MIT' }));
put('node_modules/zeta/LICENSE', MIT);
put('node_modules/@scope/alpha/package.json', JSON.stringify({ name: '@scope/alpha', version: '0.1.0', license: 'MIT OR Apache-2.0' }));
put('node_modules/@scope/alpha/LICENCE.md', MIT);
put('node_modules/@scope/alpha/NOTICE', 'Alpha includes software from Zeta.\n');
put('node_modules/@scope/alpha/README.md', 'not a licence');
put('node_modules/bare/package.json', JSON.stringify({ name: 'bare', version: '3.0.0', license: { type: 'ISC' } }));

const font = { ecosystem: 'font', name: 'Charis SIL', version: '6.101', spdx: 'OFL-1.1', texts: ['OFL text\n', 'FONTLOG\n'] };
const id = (t: string) => createHash('sha256').update(t).digest('hex').slice(0, 12);

describe('the licence notices', () => {
  it('takes the production closure of the lockfile with each package’s own licence files', () => {
    const entries = npmEntries(tree);
    expect(entries.map((e) => [e.name, e.version, e.spdx, e.texts.length])).toEqual([
      ['zeta', '2.0.0', 'MIT', 1],
      ['@scope/alpha', '0.1.0', 'MIT OR Apache-2.0', 2],
      ['bare', '3.0.0', 'ISC', 0],
    ]);
  });

  it('stores each text once under its digest, shared by the entries citing it, entries by name', () => {
    const module = assemble({ appLicense: 'Ours\n', entries: [...npmEntries(tree), font] });
    expect(module.entries.map((e) => e.name)).toEqual(['@scope/alpha', 'Charis SIL', 'bare', 'zeta']);
    const byName = Object.fromEntries(module.entries.map((e) => [e.name, e]));
    expect(byName.zeta?.textIds).toEqual([id(MIT)]);
    expect(byName['@scope/alpha']?.textIds).toEqual([id(MIT), id('Alpha includes software from Zeta.\n')]);
    expect(byName.bare).not.toHaveProperty('textIds');
    expect(Object.keys(module.texts).sort()).toEqual([id(MIT), id('Alpha includes software from Zeta.\n'), id('OFL text\n'), id('FONTLOG\n')].sort());
    expect(module.texts[id(MIT)]).toBe(MIT);
    expect(module.appLicense).toBe('Ours\n');
  });

  it('refuses a module without a font licence text', () => {
    expect(() => assemble({ appLicense: 'x', entries: npmEntries(tree) })).toThrow(/no font licence/);
  });

  it.each([
    { bundled: ['zeta', '@scope/alpha', 'bare'], listed: ['bare', 'zeta', '@scope/alpha'], error: null },
    { bundled: ['zeta', 'left-pad'], listed: ['zeta'], error: /bundled but without a notice: left-pad/ },
    { bundled: ['zeta'], listed: ['zeta', 'bare'], error: /listed but not bundled: bare/ },
  ])('compares the bundle’s packages with the notices (%#)', ({ bundled, listed, error }) => {
    if (error === null) expect(() => checkBundled(bundled, listed)).not.toThrow();
    else expect(() => checkBundled(bundled, listed)).toThrow(error);
  });

  it.each([
    ['/repo/node_modules/react-dom/cjs/react-dom.production.js', 'react-dom'],
    ['/repo/node_modules/@scope/alpha/index.js', '@scope/alpha'],
    ['/repo/node_modules/a/node_modules/b/x.js', 'b'],
    ['/repo/src/App.tsx', null],
    ['\0vite/preload-helper.js', null],
  ])('names the package of %s', (module, name) => {
    expect(packageOfModule(module)).toBe(name);
  });
});

describe('Debian copyright files', () => {
  const machine = [
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/',
    'Upstream-Name: foo',
    '',
    'Files: *',
    'Copyright: 2020 Someone',
    'License: LGPL-2.1+',
    '',
    'Files: src/x.c',
    'License: MIT',
    '',
    'Files: debian/*',
    'License: LGPL-2.1+',
    '',
    'License: LGPL-2.1+',
    ' On Debian systems see /usr/share/common-licenses/LGPL-2.1.',
    '',
    'License: MIT',
    ' Permission is hereby granted.',
  ].join('\n');

  it('joins the Files stanzas’ distinct licence names, or points at the text', () => {
    expect(debianExpression(machine)).toBe('LGPL-2.1+ AND MIT');
    expect(debianExpression('This package was debianized by someone.\nIt is GPL.\n')).toBe('see the licence text');
  });

  it('adds the common licence texts a file names', () => {
    const dir = mkdtempSync(join(tmpdir(), 'ostrane-common-'));
    writeFileSync(join(dir, 'LGPL-2.1'), 'LGPL text');
    writeFileSync(join(dir, 'GPL-2'), 'GPL text');
    try {
      expect(commonLicences(machine, dir)).toEqual(['LGPL text']);
      expect(commonLicences(`${machine}\n /usr/share/common-licenses/GPL-2 and /usr/share/common-licenses/Missing`, dir)).toEqual([
        'GPL text',
        'LGPL text',
      ]);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  it('maps the probe’s libraries to their packages with copyright and version', () => {
    const dir = mkdtempSync(join(tmpdir(), 'ostrane-probe-test-'));
    try {
      const probe = buildProbe(dir);
      const libs = lddClosure(probe);
      expect(libs.some((l) => /\/libgtk-3\.so\.0$/.test(l))).toBe(true);
      const entries = debianEntries(probe);
      const gtk = entries.find((e) => e.name === 'libgtk-3-0');
      expect(gtk?.version).toMatch(/^3\.24\./);
      expect(gtk?.texts[0]).toMatch(/^Format:/);
      expect(entries.find((e) => e.name === 'libc6')).toBeDefined();
      expect(new Set(entries.map((e) => e.name)).size).toBe(entries.length);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
    // Compiling and linking the probe takes seconds on a busy machine.
  }, 60_000);
});
