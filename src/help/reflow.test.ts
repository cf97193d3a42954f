import { THIRD_PARTY_LICENSES } from 'virtual:licence-notices';
import { describe, expect, it } from 'vitest';
import { reflowLicense } from './reflow';

const wrapped72 = [
  'Permission is hereby granted, free of charge, to any person obtaining a',
  'copy of this software and associated documentation files (the "Software"),',
  'to deal in the Software without restriction, including without limitation',
  'the rights to use, copy, modify, merge, publish, distribute, sublicense.',
].join('\n');
const joined72 = wrapped72.split('\n').join(' ');

describe('reflowLicense', () => {
  it.each([
    { name: 'an empty text', text: '', out: '' },
    { name: 'a paragraph wrapped at 72 columns', text: wrapped72, out: joined72 },
    { name: 'carriage returns', text: wrapped72.replace(/\n/g, '\r\n'), out: joined72 },
    { name: 'lone carriage returns', text: 'a\rb', out: 'a\nb' },
    {
      name: 'blank-line separators, kept exactly',
      text: `${wrapped72}\n\n\n\n${wrapped72}\n \t\n  ${wrapped72}`,
      out: `${joined72}\n\n\n\n${joined72}\n \t\n  ${joined72}`,
    },
    {
      name: 'numbered clauses at column zero, each with its continuation joined',
      text: [
        '1. Redistributions of source code must retain the above copyright notice,',
        '   this list of conditions and the following disclaimer in the docs.',
        '2. Redistributions in binary form must reproduce the above copyright notice,',
        'this list of conditions and the following disclaimer in the documentation.',
      ].join('\n'),
      out: [
        '1. Redistributions of source code must retain the above copyright notice,',
        '   this list of conditions and the following disclaimer in the docs.',
        '2. Redistributions in binary form must reproduce the above copyright notice, this list of conditions and the following disclaimer in the documentation.',
      ].join('\n'),
    },
    {
      name: 'stacked copyright lines',
      text: [
        'Copyright (c) 2001, 2002 Some Long Name of an Organisation Incorporated here',
        'Copyright (c) 2003 Another Person Who Wrote A Great Deal Of This Code Too',
        '(c) 2004 A Third Contributor With Quite A Long Name Indeed For A Line',
        '© 2005 A Fourth Contributor With Quite A Long Name Indeed For One Line',
      ].join('\n'),
      same: true,
    },
    {
      name: 'a block holding a rule of dashes',
      text: `${wrapped72}\n----------\n${wrapped72}`,
      same: true,
    },
    {
      name: 'a rule of spaced stars',
      text: `${wrapped72}\n * * *\n${wrapped72}`,
      same: true,
    },
    {
      name: 'a quotation, joined with the marker once at the front, ended by a bare marker',
      text: [
        '> The above copyright notice and this permission notice shall be included',
        '> in all copies or substantial portions of the Software, whatever they are.',
        '>',
        '> THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR',
        '> IMPLIED.',
      ].join('\n'),
      out: [
        '> The above copyright notice and this permission notice shall be included in all copies or substantial portions of the Software, whatever they are.',
        '>',
        '> THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED.',
      ].join('\n'),
    },
    {
      name: 'labelled contributor fields',
      text: [
        'N: Somebody With A Rather Long Name That Goes On For A While Here',
        'E: somebody@example.org, and another address for good measure ok',
        'W: https://example.org/a/rather/long/address/that/keeps/going/on',
        'D: Wrote the parser, the printer and most of the tests in the tree',
      ].join('\n'),
      same: true,
    },
    { name: 'a column of short names', text: 'Alice Example\nBob Example\nCarol Example\nDave Example', same: true },
    {
      name: 'a line after a short last line, joined once the paragraph is one line, so a second pass finds nothing',
      text: `${wrapped72}\nshort.\nNext line`,
      out: `${joined72} short. Next line`,
    },
    {
      name: 'a Debian blank line written as a lone dot',
      text: ` ${wrapped72.split('\n').join('\n ')}\n .\n ${wrapped72.split('\n').join('\n ')}`,
      out: ` ${joined72}\n .\n ${joined72}`,
    },
    {
      name: 'list items of every kind',
      text: [
        'The conditions below apply to every copy of the work made by anybody:',
        '- a dash item that is long enough to have been wrapped by its writer',
        '* a star item that is long enough to have been wrapped by its writer',
        '(a) a lettered item long enough to have been wrapped by its writer',
        '(3) a numbered item long enough to have been wrapped by its writer',
      ].join('\n'),
      same: true,
    },
  ])('$name', ({ text, out, same }) => {
    const expected = same === true ? text : out;
    expect(reflowLicense(text)).toBe(expected);
    expect(reflowLicense(expected as string)).toBe(expected);
  });

  it('is idempotent over every text of the shipped notices', () => {
    const texts = [THIRD_PARTY_LICENSES.appLicense, ...Object.values(THIRD_PARTY_LICENSES.texts)];
    expect(texts.length).toBeGreaterThan(20);
    const unstable = texts.filter((t) => {
      const once = reflowLicense(t);
      return reflowLicense(once) !== once;
    });
    expect(unstable.map((t) => t.slice(0, 60))).toEqual([]);
  });
});
