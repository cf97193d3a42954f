import { cleanup, act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { THIRD_PARTY_LICENSES } from 'virtual:licence-notices';
import { OPENER_SCOPE, VERSION } from 'virtual:build-settings';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installNativeDouble, type NativeDouble } from '../../tests/support/native-double.js';
import { createShellClient, setApi, type ContentMeta, type Credits } from '../client';
import { AboutPane, copyrightLine } from './AboutPane';
import { aboutLinks } from './links';
import type { LicenceNotices } from './licence-types';
import { LicensesPane, packageCount } from './LicensesPane';
import { AppProvider, useApp } from '../shared/app-state';
import { fontFiles } from '../../vite.config';

// The notices chunk is large and each part answers in its own time; on a busy machine that takes
// a while. A wait ends when its condition holds and is bounded only by its test's own limit.
const LIMIT = 60_000;
const UNTIL_SHOWN = { timeout: LIMIT };

const META: ContentMeta = {
  edition: 'reference',
  schemaVersion: 3,
  sourceTag: 'bsb-2025',
  sourceCommit: '0123456789abcdef',
  builtAt: '2026-12-01T10:00:00Z',
  versesSha256: 'ab'.repeat(32),
  verseCount: 31102,
};
const CREDITS: Credits = {
  scriptureText: 'The Berean Standard Bible is in the public domain.',
  thisEdition: 'Headings and notes are the publisher’s.',
  typography: 'Set in Charis SIL.',
  compilation: null,
};

let native: NativeDouble;
function shell(responders: Record<string, unknown>) {
  native = installNativeDouble(window, { responders });
  setApi(createShellClient());
}

beforeEach(() => shell({ getContentMeta: META, getCredits: CREDITS }));
afterEach(() => {
  delete (window as { __OSTRANE__?: unknown }).__OSTRANE__;
  cleanup();
});

const section = (title: string) => screen.getByRole('heading', { name: title });
const textAfter = (title: string) => {
  const out: string[] = [];
  for (let el = section(title).nextElementSibling; el !== null && el.tagName !== 'H3'; el = el.nextElementSibling) out.push(el.textContent ?? '');
  return out;
};

describe('the About pane', { timeout: LIMIT }, () => {
  it('shows the build, the edition, the app and the notices once everything answers', async () => {
    render(<AboutPane />);
    // The build details, the credits and the notices come separately: wait for all three.
    await waitFor(() => {
      expect(screen.getByText('content bsb-2025 · build 0123456 · schema 3 · built 2026-12-01T10:00:00Z')).toBeDefined();
      expect(textAfter('The Scripture text')).toHaveLength(1);
      expect(textAfter('This edition')).toHaveLength(2);
      expect(textAfter('The app')).toHaveLength(1);
    }, UNTIL_SHOWN);
    expect(textAfter('The Scripture text')).toEqual(['The Berean Standard Bible is in the public domain.']);
    expect(textAfter('This edition')).toEqual([
      'Headings and notes are the publisher’s.',
      `reference edition · ${(31102).toLocaleString()} verses · text fingerprint abababababababab`,
    ]);
    expect(textAfter('The app')[0]).toContain(`Ostrane Bible App ${VERSION}`);
    expect(textAfter('The app')[0]).toContain(THIRD_PARTY_LICENSES.appLicense.trim().slice(0, 60));
    const others = THIRD_PARTY_LICENSES.entries.filter((e) => e.ecosystem !== 'font').length;
    expect(screen.getByText(packageCount(others))).toBeDefined();
    expect(textAfter('Fonts')[0]).toBe('Set in Charis SIL.');
  });

  it('shows the compilation as a second paragraph when the edition has one', async () => {
    shell({ getContentMeta: META, getCredits: { ...CREDITS, compilation: 'The topical index was compiled long ago.' } });
    render(<AboutPane />);
    await screen.findByText('The topical index was compiled long ago.', {}, UNTIL_SHOWN);
    await screen.findByText(/text fingerprint/, {}, UNTIL_SHOWN);
    expect(textAfter('This edition')).toHaveLength(3);
  });

  it.each([
    { failing: 'getContentMeta', title: 'The build details could not be read', kept: 'The Berean Standard Bible is in the public domain.' },
    { failing: 'getCredits', title: 'The rights and credits could not be read', kept: 'content bsb-2025 · build 0123456 · schema 3 · built 2026-12-01T10:00:00Z' },
  ])('replaces only its own part when $failing fails', async ({ failing, title, kept }) => {
    shell({ getContentMeta: META, getCredits: CREDITS, [failing]: () => Promise.reject('The content database is not in this build') });
    render(<AboutPane />);
    const alert = await screen.findByRole('alert', {}, UNTIL_SHOWN);
    expect(within(alert).getByText(title)).toBeDefined();
    expect(within(alert).getByText('The content database is not in this build')).toBeDefined();
    expect(await screen.findByText(kept, {}, UNTIL_SHOWN)).toBeDefined();
    expect(screen.getAllByRole('alert')).toHaveLength(1);
    await screen.findByText(/^\d[\d,]* packages?$/, {}, UNTIL_SHOWN);
  });
});

describe('the links', { timeout: LIMIT }, () => {
  it('follow the theme’s order over the opener’s four addresses, licences left out', () => {
    expect(aboutLinks(['https://a/', 'https://a/p', 'https://a/t', 'https://a/s'])).toEqual([
      { key: 'website', label: 'Website', url: 'https://a/' },
      { key: 'privacy', label: 'Privacy', url: 'https://a/p' },
      { key: 'terms', label: 'Terms', url: 'https://a/t' },
      { key: 'support', label: 'Support', url: 'https://a/s' },
    ]);
    expect(aboutLinks().map((l) => l.url)).toEqual([...OPENER_SCOPE]);
  });

  it('hand the exact address to the opener, and toast when it refuses', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    native.responders['plugin:opener|open_url'] = (args: { url: string }) =>
      args.url === OPENER_SCOPE[1] ? Promise.reject('not in scope') : null;
    function Toasts() {
      return <output>{useApp().toasts.map((t) => `${t.kind}: ${t.message}`).join('|')}</output>;
    }
    render(
      <AppProvider>
        <AboutPane />
        <Toasts />
      </AppProvider>,
    );
    const nav = screen.getByRole('navigation', { name: 'Links' });
    expect(within(nav).getAllByRole('button').map((b) => b.textContent)).toEqual(['Website', 'Privacy', 'Terms', 'Support']);
    fireEvent.click(within(nav).getByRole('button', { name: 'Website' }));
    fireEvent.click(within(nav).getByRole('button', { name: 'Privacy' }));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('error: Could not open Privacy in your browser.'), UNTIL_SHOWN);
    expect(errors).toHaveBeenCalledWith('ostrane: an external link could not be opened', expect.anything());
    expect(native.calls.filter((c) => c.name === 'plugin:opener|open_url').map((c) => (c.args as { url: string }).url)).toEqual([
      OPENER_SCOPE[0],
      OPENER_SCOPE[1],
    ]);
    expect(within(nav).queryAllByRole('link')).toHaveLength(0);
  });

  it('are not drawn without an opener', () => {
    delete (window as { __OSTRANE__?: unknown }).__OSTRANE__;
    setApi(createShellClient(() => Promise.reject(new Error('no shell'))));
    render(<AboutPane />);
    expect(screen.queryByRole('navigation', { name: 'Links' })).toBeNull();
  });
});

const FIXTURE: LicenceNotices = {
  note: 'n',
  appLicense: 'Ours',
  entries: [
    { ecosystem: 'npm', name: 'evil', version: '1.0.0', spdx: 'MIT', textIds: ['aaaaaaaaaaaa'] },
    { ecosystem: 'font', name: 'Face', version: '2', spdx: 'OFL-1.1', textIds: ['bbbbbbbbbbbb'] },
  ],
  texts: { aaaaaaaaaaaa: '<b>bold</b> & <script>alert(1)</script>', bbbbbbbbbbbb: 'Font licence' },
};

describe('the licence notices', () => {
  it('show a licence text literally, laid out once its disclosure opens', () => {
    const { container } = render(<LicensesPane section="thirdParty" notices={FIXTURE} />);
    expect(screen.getByText('1 package')).toBeDefined();
    const details = container.querySelector('.qw-chrome-license-text') as HTMLDetailsElement;
    expect(details.querySelector('pre')).toBeNull();
    act(() => {
      details.open = true;
      fireEvent(details, new Event('toggle'));
    });
    expect(details.querySelector('pre')?.textContent).toBe('<b>bold</b> & <script>alert(1)</script>');
    expect(container.querySelector('b, script')).toBeNull();
  });

  it('reflow the app’s own licence as they reflow every other text', () => {
    const wrapped = 'Permission is hereby granted, free of charge, to any person obtaining\na copy of this software, to deal in the Software without restriction.\n\nTHE SOFTWARE IS PROVIDED AS IS.';
    const { container } = render(<LicensesPane section="app" notices={{ ...FIXTURE, appLicense: wrapped }} />);
    expect(container.querySelector('pre.zvo-license')?.textContent).toBe(
      'Permission is hereby granted, free of charge, to any person obtaining a copy of this software, to deal in the Software without restriction.\n\nTHE SOFTWARE IS PROVIDED AS IS.',
    );
  });

  it('show the font entries open, or say the face has not shipped', () => {
    const { container, rerender } = render(<LicensesPane section="font" notices={FIXTURE} />);
    expect(container.querySelector('pre')?.textContent).toBe('Font licence');
    rerender(<LicensesPane section="font" notices={{ ...FIXTURE, entries: [FIXTURE.entries[0]!] }} />);
    expect(screen.getByText('The bundled typeface’s licence appears here once the font assets ship.')).toBeDefined();
  });

  it('cover the font family with its two shipped texts', () => {
    const fonts = THIRD_PARTY_LICENSES.entries.filter((e) => e.ecosystem === 'font');
    expect(fonts.map((e) => [e.name, e.spdx, e.textIds?.length])).toEqual([['Charis SIL', 'OFL-1.1', 2]]);
    const texts = fonts[0]!.textIds!.map((id) => THIRD_PARTY_LICENSES.texts[id]);
    const files = fontFiles();
    const shipped = ['CharisSIL-OFL.txt', 'FONTLOG.txt'].map((f) => files.get(`fonts/${f}`)?.toString('utf8'));
    expect(texts).toEqual(shipped);
  });
});

describe('the app’s own lines', () => {
  it.each([
    ['Copyright (c) 2026 the Ostrane Bible App developers. All rights reserved.', 2026, '© 2026 the Ostrane Bible App developers'],
    ['Copyright (c) 2026 the Ostrane Bible App developers. All rights reserved.', 2028, '© 2026–2028 the Ostrane Bible App developers'],
    ['Copyright © 2024 Someone', 2026, '© 2024–2026 Someone'],
    ['No such line', 2026, null],
  ])('%j in %d reads %j', (licence, year, line) => {
    expect(copyrightLine(licence, new Date(year, 5, 1))).toBe(line);
  });

  it('name one version: package.json, the native manifest and About agree', () => {
    const pkg = JSON.parse(readFileSync('package.json', 'utf8')) as { version: string };
    const manifest = /kVersion\s*=\s*"([^"]+)"/.exec(readFileSync('shell/src/platform/manifest.hpp', 'utf8'))?.[1];
    expect([VERSION, manifest]).toEqual([pkg.version, pkg.version]);
  });
});
