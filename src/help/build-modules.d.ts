declare module 'virtual:licence-notices' {
  export interface LicenseEntry {
    ecosystem: 'npm' | 'debian' | 'font';
    name: string;
    version: string;
    spdx: string;
    textIds?: string[];
  }
  export interface LicenceNotices {
    note: string;
    appLicense: string;
    entries: LicenseEntry[];
    texts: Record<string, string>;
  }
  export const THIRD_PARTY_LICENSES: LicenceNotices;
}

declare module 'virtual:build-settings' {
  /** The version of package.json. */
  export const VERSION: string;
  /** The opener's four addresses: home, privacy, terms, support. */
  export const OPENER_SCOPE: readonly [string, string, string, string];
}
