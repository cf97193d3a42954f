export type { LicenceNotices, LicenseEntry } from 'virtual:licence-notices';
