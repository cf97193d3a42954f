import { useEffect, useState } from 'react';
import { VERSION } from 'virtual:build-settings';
import { api, getCapabilities, openExternally, type ContentMeta, type Credits } from '../client';
import { aboutLinks } from './links';
import type { LicenceNotices } from './licence-types';
import { LicensesPane } from './LicensesPane';
import { reflowLicense } from './reflow';
import { useAppOptional } from '../shared/app-state';

export const ABOUT_SECTIONS = ['The Scripture text', 'This edition', 'The app', 'Fonts', 'Third-party software'] as const;

type Answer<T> = { state: 'waiting' } | { state: 'ok'; value: T } | { state: 'failed'; message: string };

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

function useAnswer<T>(ask: () => Promise<T>): Answer<T> {
  const [answer, setAnswer] = useState<Answer<T>>({ state: 'waiting' });
  useEffect(() => {
    let live = true;
    ask().then(
      (value) => live && setAnswer({ state: 'ok', value }),
      (e: unknown) => live && setAnswer({ state: 'failed', message: messageOf(e) }),
    );
    return () => {
      live = false;
    };
    // Asked once each time the pane is shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return answer;
}

/** The licence notices, loaded as a chunk of their own when About opens. */
function useNotices(): LicenceNotices | null {
  const [notices, setNotices] = useState<LicenceNotices | null>(null);
  useEffect(() => {
    let live = true;
    import('virtual:licence-notices').then(
      (m) => live && setNotices(m.THIRD_PARTY_LICENSES),
      (e: unknown) => console.error('ostrane: the licence notices could not be loaded', e),
    );
    return () => {
      live = false;
    };
  }, []);
  return notices;
}

function Alert({ title, message }: { title: string; message: string }) {
  return (
    <div className="zvo-alert zvo-alert-error" role="alert">
      <p className="zvo-alert-title">{title}</p>
      <p className="zvo-alert-message">{message}</p>
    </div>
  );
}

export function AboutLinks() {
  const app = useAppOptional();
  if (!getCapabilities().openExternal) return null;
  return (
    <nav aria-label="Links" className="zvo-about-links qw-chrome-about-links">
      {aboutLinks().map((link) => (
        <button
          key={link.key}
          type="button"
          className="zvo-btn zvo-btn-ghost zvo-link"
          onClick={() => {
            openExternally(link.url).catch((e: unknown) => {
              console.error('ostrane: an external link could not be opened', e);
              app?.toast('error', `Could not open ${link.label} in your browser.`);
            });
          }}
        >
          {link.label}
        </button>
      ))}
    </nav>
  );
}

function buildLine(m: ContentMeta): string {
  return `content ${m.sourceTag} · build ${m.sourceCommit.slice(0, 7)} · schema ${m.schemaVersion} · built ${m.builtAt}`;
}

function Reflowed({ text }: { text: string }) {
  return <p className="qw-chrome-about-text">{reflowLicense(text)}</p>;
}

export function AboutPane() {
  const meta = useAnswer<ContentMeta>(() => api.getContentMeta());
  const credits = useAnswer<Credits>(() => api.getCredits());
  const notices = useNotices();
  const creditsOk = credits.state === 'ok' ? credits.value : null;
  return (
    <section className="qw-chrome-about" aria-label="About">
      <header className="qw-chrome-about-head">
        <h2 className="zvo-about-name">Ostrane Bible</h2>
        {meta.state === 'ok' && <p className="zvo-about-version">{buildLine(meta.value)}</p>}
        {meta.state === 'failed' && <Alert title="The build details could not be read" message={meta.message} />}
      </header>
      <p className="qw-chrome-about-desc">The Berean Standard Bible, set for reading.</p>
      <AboutLinks />
      <h3 className="zvo-settings-group-title">{ABOUT_SECTIONS[0]}</h3>
      {creditsOk !== null && <p className="zvo-license qw-chrome-about-scripture">{reflowLicense(creditsOk.scriptureText)}</p>}
      {credits.state === 'failed' && <Alert title="The rights and credits could not be read" message={credits.message} />}
      <h3 className="zvo-settings-group-title">{ABOUT_SECTIONS[1]}</h3>
      {creditsOk !== null && <Reflowed text={creditsOk.thisEdition} />}
      {creditsOk !== null && creditsOk.compilation !== null && <Reflowed text={creditsOk.compilation} />}
      {meta.state === 'ok' && (
        <p className="qw-chrome-about-edition">
          {meta.value.edition} edition · {meta.value.verseCount.toLocaleString()} verses · text fingerprint{' '}
          <code className="qw-chrome-about-fingerprint">{meta.value.versesSha256.slice(0, 16)}</code>
        </p>
      )}
      <h3 className="zvo-settings-group-title">{ABOUT_SECTIONS[2]}</h3>
      {notices !== null && <AppLicence notices={notices} />}
      <h3 className="zvo-settings-group-title">{ABOUT_SECTIONS[3]}</h3>
      {creditsOk !== null && <Reflowed text={creditsOk.typography} />}
      {notices !== null && <LicensesPane section="font" notices={notices} />}
      <h3 className="zvo-settings-group-title">{ABOUT_SECTIONS[4]}</h3>
      {notices !== null && <LicensesPane section="thirdParty" notices={notices} />}
    </section>
  );
}

/** "Copyright (c) 2026 the holder." from the licence, as "© 2026–{this year} the holder". */
export function copyrightLine(licence: string, now: Date = new Date()): string | null {
  const m = /^\s*Copyright\s+(?:\(c\)|©)\s*(\d{4})(?:\s*[-–]\s*\d{4})?\s+(.+?)\.?(?:\s+All rights reserved\.)?\s*$/im.exec(licence);
  if (m === null) return null;
  const first = Number(m[1]);
  const year = now.getFullYear();
  const span = year > first ? `${first}–${year}` : `${first}`;
  return `© ${span} ${m[2]}`;
}

function AppLicence({ notices }: { notices: LicenceNotices }) {
  const line = copyrightLine(notices.appLicense);
  return (
    <div className="qw-chrome-about-app">
      <p className="zvo-license-name">Ostrane Bible App {VERSION}</p>
      {line !== null && <p className="qw-chrome-about-copyright">{line}</p>}
      <LicensesPane section="app" notices={notices} />
    </div>
  );
}
