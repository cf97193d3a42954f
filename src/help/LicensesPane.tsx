import { useMemo, useState } from 'react';
import type { LicenceNotices, LicenseEntry } from './licence-types';
import { reflowLicense } from './reflow';

// A licence box scrolls on its own, so it is a tab stop: the keys can scroll it.
// Long texts are laid out a part at a time: the parts (split after blank lines, so the text reads
// and copies exactly as one) let the web view skip the parts scrolled out of the box.
function Text({ text }: { text: string }) {
  const parts = useMemo(() => reflowLicense(text).split(/(?<=\n\n)/), [text]);
  return (
    <pre className="zvo-license" tabIndex={0}>
      {parts.map((p, i) => (
        <span key={i} className="qw-chrome-license-part">
          {p}
        </span>
      ))}
    </pre>
  );
}

// A text is laid out only while its disclosure is open: the notices run to megabytes.
function Disclosure({ text, open: initially }: { text: string; open: boolean }) {
  const [open, setOpen] = useState(initially);
  return (
    <details className="qw-chrome-license-text" open={open} onToggle={(e) => setOpen(e.currentTarget.open)}>
      <summary>Licence text</summary>
      {open && <Text text={text} />}
    </details>
  );
}

function Entry({ entry, texts, open }: { entry: LicenseEntry; texts: Record<string, string>; open: boolean }) {
  return (
    <li className="qw-chrome-license-entry">
      <span className="zvo-license-name">{entry.name}</span> <span className="qw-chrome-license-version">{entry.version}</span>{' '}
      <span className="zvo-license-spdx">{entry.spdx}</span>
      {(entry.textIds ?? []).map((id) => (
        <Disclosure key={id} text={texts[id] ?? ''} open={open} />
      ))}
    </li>
  );
}

export function packageCount(n: number): string {
  return `${n.toLocaleString()} ${n === 1 ? 'package' : 'packages'}`;
}

export function LicensesPane({ section, notices }: { section: 'app' | 'font' | 'thirdParty'; notices: LicenceNotices }) {
  if (section === 'app') return <Text text={notices.appLicense} />;
  if (section === 'font') {
    const fonts = notices.entries.filter((e) => e.ecosystem === 'font');
    if (fonts.length === 0) return <p>The bundled typeface’s licence appears here once the font assets ship.</p>;
    return (
      <ul className="qw-chrome-license-list">
        {fonts.map((e) => (
          <Entry key={`${e.ecosystem}:${e.name}`} entry={e} texts={notices.texts} open />
        ))}
      </ul>
    );
  }
  const others = notices.entries.filter((e) => e.ecosystem !== 'font');
  return (
    <details className="qw-chrome-license-packages">
      <summary>{packageCount(others.length)}</summary>
      <ul className="qw-chrome-license-list">
        {others.map((e) => (
          <Entry key={`${e.ecosystem}:${e.name}`} entry={e} texts={notices.texts} open={false} />
        ))}
      </ul>
    </details>
  );
}
