import { availableParallelism } from 'node:os';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { licenceNotices } from './tools/licenses/notices.mjs';
import { buildSettings } from './tools/licenses/settings.mjs';
import { fontEntry, pageBridgeModule } from './vite.config';

const here = fileURLToPath(new URL('.', import.meta.url));

// The chromium suites run in shards: each test file is a shard with its own browser, and up to
// this many run at once over the one built bundle (OSTRANE_BROWSER_SHARDS overrides). A new
// suite joins by being a new file; a long one splits into files.
const browserShards = Number(process.env.OSTRANE_BROWSER_SHARDS) || Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2)));

export default defineConfig({
  plugins: [licenceNotices({ root: here, font: fontEntry }), buildSettings({ root: here }), pageBridgeModule()],
  resolve: { alias: { 'zvo-theme': resolve(here, 'src/design/zvo-theme.ts') } },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          environment: 'jsdom',
          include: ['src/**/*.test.{ts,tsx}', 'design/**/*.test.ts', 'tools/**/*.test.ts', 'tests/support/**/*.test.ts', 'bench/web/*.test.ts'],
          restoreMocks: true,
          // A whole frame rendered in jsdom takes a second or two on a quiet machine and several
          // times that on a loaded one; the limit is for a test that hangs, not a slow one.
          testTimeout: 30_000,
        },
      },
      {
        extends: true,
        test: {
          name: 'browser',
          environment: 'node',
          include: ['tests/browser/**/*.test.ts'],
          globalSetup: ['tests/browser/global-setup.ts'],
          fileParallelism: true,
          maxWorkers: browserShards,
          // A pool of its own, after the unit files, so the shards never compete with them.
          sequence: { groupOrder: 1 },
          testTimeout: 60_000,
          hookTimeout: 120_000,
        },
      },
    ],
  },
});
