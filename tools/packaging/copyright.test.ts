import { describe, expect, it } from 'vitest';
import { copyrightHolders, debianCopyright, fieldValue } from './copyright.mjs';

describe('fieldValue', () => {
  it.each([
    ['a first line alone', 'MIT', '', 'MIT'],
    ['body lines indented by one space', 'MIT', 'one\ntwo', 'MIT\n one\n two'],
    ['blank lines as " ."', 'MIT', 'one\n\n  \ntwo', 'MIT\n one\n .\n .\n two'],
    ['indentation kept, trailing space and blank lines dropped', 'X', '  one  \n\ttwo\n\n', 'X\n   one\n \ttwo'],
  ])('%s', (_, first, text, expected) => {
    expect(fieldValue(first, text)).toBe(expected);
  });
});

describe('copyrightHolders', () => {
  it.each([
    ['Copyright (c) Meta Platforms, Inc. and affiliates.', ['Meta Platforms, Inc. and affiliates']],
    ['This Font Software is Copyright (c) 1997-2022, SIL International,', ['1997-2022, SIL International']],
    ['Copyright 2015 A. Person', ['2015 A. Person']],
    ['Copyright © 2020 B', ['2020 B']],
    ['COPYRIGHT (C) 2001 C\nCopyright (c) 2001 C', ['2001 C']],
    ['the Copyright Holder may not be named', []],
    ['no notice at all', []],
  ])('%j', (text, expected) => {
    expect(copyrightHolders(text)).toEqual(expected);
  });
});

const APP = 'SPDX-License-Identifier: LicenseRef-Test\n\nCopyright (c) 2026 the makers.\n\nUse it.\n';
const MIT = 'MIT License\n\nCopyright (c) Someone\n\nPermission is granted.\n';
const ISC = 'ISC\n\nCopyright (c) 2019 Other\n';
const OFL = 'Copyright (c) 1997, Font House\n\nSIL OPEN FONT LICENSE\n';
const LOG = 'Font log.\n';
const notices = (entries: object[], texts = { mit: MIT, isc: ISC, ofl: OFL, log: LOG }) => ({
  note: '',
  appLicense: APP,
  entries,
  texts,
});
const npm = (name: string, textIds: string[], spdx = 'MIT') => ({ ecosystem: 'npm', name, version: '1.0.0', spdx, textIds });
const write = (entries: object[], publicDomain = ['The text is in the public domain.']) =>
  debianCopyright({ notices: notices(entries), contact: 'M <m@x.example>', source: 'https://x.example/', publicDomain });
const stanzas = (text: string) => text.trimEnd().split('\n\n');

describe('debianCopyright', () => {
  const out = write([
    npm('a', ['mit']),
    npm('b', ['mit']),
    npm('c', ['isc'], 'ISC'),
    { ecosystem: 'font', name: 'Face', version: '2.0', spdx: 'OFL-1.1', textIds: ['ofl', 'log'] },
    { ecosystem: 'debian', name: 'libfoo1', version: '3', spdx: 'GPL-2', textIds: ['mit'] },
  ]);

  it('opens with the header, the application and the public-domain text', () => {
    const [header, app, pd] = stanzas(out);
    expect(header).toBe(
      'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\nUpstream-Name: Ostrane Bible App\n' +
        'Upstream-Contact: M <m@x.example>\nSource: https://x.example/',
    );
    expect(app).toBe(
      'Files: *\nCopyright: 2026 the makers\nLicense: LicenseRef-Test\n SPDX-License-Identifier: LicenseRef-Test\n .\n' +
        ' Copyright (c) 2026 the makers.\n .\n Use it.',
    );
    expect(pd).toContain('License: public-domain\n The text is in the public domain.');
  });

  it('gives packages citing the same texts one paragraph, and leaves the native libraries out', () => {
    const rest = stanzas(out).slice(3);
    expect(rest.map((s) => s.split('\n')[0])).toEqual([
      'Files: node_modules/a/* node_modules/b/*',
      'Files: node_modules/c/*',
      'Files: dist/fonts/*',
    ]);
    expect(rest[0]).toContain('Copyright: Someone\nLicense: MIT\n MIT License');
    expect(rest[0]).toContain('compiled into the program: a 1.0.0, b 1.0.0.');
    expect(rest[2]).toContain('License: OFL-1.1\n Copyright (c) 1997, Font House\n .\n SIL OPEN FONT LICENSE\n .\n Font log.');
    expect(out).not.toContain('libfoo1');
  });

  it.each([
    ['a package without a licence text', () => write([npm('a', [])]), 'a: the notices carry no licence text'],
    ['a cited text the notices lack', () => write([npm('a', ['gone'])]), 'cite a text gone'],
    [
      'a licence text without a copyright line',
      () =>
        debianCopyright({
          notices: notices([npm('a', ['bare'])], { bare: 'Permission is granted.\n' }),
          contact: 'M <m@x.example>',
          source: 'https://x.example/',
          publicDomain: ['pd'],
        }),
      'a 1.0.0: no copyright line',
    ],
    ['no public-domain statement', () => write([npm('a', ['mit'])], []), 'states no public-domain text'],
  ])('refuses %s', (_, run, message) => {
    expect(run).toThrow(message);
  });
});
