import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { mainScript } from './main-script.mjs';

const dirs: string[] = [];
afterEach(() => {
  for (const d of dirs.splice(0)) rmSync(d, { recursive: true, force: true });
});

function dist(files: Record<string, string>): string {
  const d = mkdtempSync(join(tmpdir(), 'ostrane-main-script-'));
  dirs.push(d);
  mkdirSync(join(d, 'assets'));
  for (const [name, text] of Object.entries(files)) writeFileSync(join(d, name), text);
  return d;
}

const page = (entry: string) => `<!doctype html><script type="module" crossorigin src="/assets/${entry}"></script>`;

describe('the main script of a build', () => {
  it('is the entry its page names with the chunks it imports statically, never a lazy chunk', () => {
    const files = {
      'index.html': page('index-B.js'),
      // A lazy chunk that sorts first and shares the entry's prefix.
      'assets/index-A.js': 'x'.repeat(4096),
      'assets/index-B.js': `import{a as b}from"./vendor-C.js";import"./side-D.js";const l=()=>import(\`./index-A.js\`);${'y'.repeat(1024)}`,
      // Two chunks that import each other are each counted once.
      'assets/vendor-C.js': `export{a}from"./side-D.js";${'z'.repeat(2048)}`,
      'assets/side-D.js': `import"./vendor-C.js";${'w'.repeat(1024)}`,
    };
    const m = mainScript(dist(files))!;
    expect(m.file).toBe('index-B.js');
    expect([...m.files].sort()).toEqual(['assets/index-B.js', 'assets/side-D.js', 'assets/vendor-C.js']);
    const counted = ['assets/index-B.js', 'assets/vendor-C.js', 'assets/side-D.js'] as const;
    expect(m.kib).toBeCloseTo(counted.reduce((n, f) => n + Buffer.byteLength(files[f]), 0) / 1024, 6);
  });

  it.each([
    ['no build', {}],
    ['a page without a module script', { 'index.html': '<!doctype html><p>nothing</p>' }],
  ])('is not there with %s', (_, files) => {
    expect(mainScript(dist(files))).toBeNull();
  });
});
