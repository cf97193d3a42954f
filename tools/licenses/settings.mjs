// Build settings the page needs: the version (package.json) and the opener's four addresses
// (OSTRANE_OPENER_SCOPE from the environment, else the default the native build declares).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export const SETTINGS_MODULE = 'virtual:build-settings';

/** The four addresses: home, privacy, terms, support. */
export function openerScope(root, env = process.env) {
  let value = env.OSTRANE_OPENER_SCOPE;
  if (value === undefined || value === '') {
    const cmake = readFileSync(join(root, 'shell/CMakeLists.txt'), 'utf8');
    const m = /set\(OSTRANE_OPENER_SCOPE\s+"([^"]*)"/.exec(cmake);
    if (m === null) throw new Error('shell/CMakeLists.txt declares no OSTRANE_OPENER_SCOPE');
    value = m[1];
  }
  const urls = value.split(';').map((u) => u.trim());
  if (urls.length !== 4 || urls.some((u) => !/^https:\/\/[^\s"\\]+$/.test(u))) {
    throw new Error('OSTRANE_OPENER_SCOPE must hold exactly four https addresses');
  }
  return urls;
}

export function buildSettings({ root }) {
  const resolved = `\0${SETTINGS_MODULE}`;
  return {
    name: 'ostrane-build-settings',
    resolveId(id) {
      return id === SETTINGS_MODULE ? resolved : null;
    },
    load(id) {
      if (id !== resolved) return null;
      const { version } = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8'));
      return `export const VERSION = ${JSON.stringify(version)};\nexport const OPENER_SCOPE = ${JSON.stringify(openerScope(root))};\n`;
    },
  };
}
