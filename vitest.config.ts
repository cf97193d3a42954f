import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { licenceNotices } from './tools/licenses/notices.mjs';
import { buildSettings } from './tools/licenses/settings.mjs';
import { fontEntry, pageBridgeModule } from './vite.config';

const here = fileURLToPath(new URL('.', import.meta.url));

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
          include: ['src/**/*.test.{ts,tsx}', 'design/**/*.test.ts', 'tools/**/*.test.ts', 'tests/support/**/*.test.ts'],
          restoreMocks: true,
        },
      },
      {
        extends: true,
        test: {
          name: 'browser',
          environment: 'node',
          include: ['tests/browser/**/*.test.ts'],
          globalSetup: ['tests/browser/global-setup.ts'],
          fileParallelism: false,
          testTimeout: 60_000,
          hookTimeout: 120_000,
        },
      },
    ],
  },
});
