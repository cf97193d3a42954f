import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

// A custom property that nothing declares falls through to its fallback or to nothing, silently:
// a misspelt face name shows the generic serif and no test of the look would say why.
const ROOT = process.cwd();

function filesUnder(dir: string, keep: (name: string) => boolean): string[] {
  const out: string[] = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...filesUnder(path, keep));
    else if (keep(entry.name)) out.push(path);
  }
  return out.sort();
}

const withoutComments = (css: string) => css.replace(/\/\*[\s\S]*?\*\//g, '');

/** The properties a sheet declares (`--x: …` or `@property --x`) and those it reads through var(). */
function propertiesOf(css: string): { declared: Set<string>; read: Set<string> } {
  const text = withoutComments(css);
  const declared = new Set<string>();
  const read = new Set<string>();
  for (const m of text.matchAll(/(?:^|[;{\s])(--[\w-]+)\s*:/g)) declared.add(m[1]!);
  for (const m of text.matchAll(/@property\s+(--[\w-]+)/g)) declared.add(m[1]!);
  for (const m of text.matchAll(/var\(\s*(--[\w-]+)/g)) read.add(m[1]!);
  return { declared, read };
}

describe('propertiesOf', () => {
  it.each([
    ['a declaration and a read', ':root { --a: 1px; } p { margin: var(--a); }', ['--a'], ['--a']],
    ['a registered property', '@property --face { syntax: "*"; inherits: true; }', ['--face'], []],
    ['a fallback that reads another', 'p { color: var(--x, var(--y)); }', [], ['--x', '--y']],
    ['a commented declaration is no declaration', '/* --gone: 1; */ p { top: var(--gone); }', [], ['--gone']],
  ])('%s', (_, css, declared, read) => {
    const got = propertiesOf(css);
    expect([...got.declared].sort()).toEqual(declared);
    expect([...got.read].sort()).toEqual(read);
  });
});

describe('the style sheets', () => {
  it('read only custom properties that a sheet declares or the page script sets', () => {
    const sheets = [...filesUnder(resolve(ROOT, 'src'), (n) => n.endsWith('.css')), ...filesUnder(resolve(ROOT, 'public'), (n) => n.endsWith('.css'))];
    const scripts = filesUnder(resolve(ROOT, 'src'), (n) => /\.tsx?$/.test(n) && !/\.(test|fixture)\.tsx?$/.test(n));
    expect(sheets.length).toBeGreaterThan(5);
    const declared = new Set<string>();
    const readBy = new Map<string, string[]>();
    for (const sheet of sheets) {
      const p = propertiesOf(readFileSync(sheet, 'utf8'));
      for (const d of p.declared) declared.add(d);
      for (const r of p.read) readBy.set(r, [...(readBy.get(r) ?? []), relative(ROOT, sheet)]);
    }
    // setProperty('--x', …) and the like: any quoted whole name in the page's script.
    for (const script of scripts) for (const m of readFileSync(script, 'utf8').matchAll(/['"`](--[\w-]+)['"`]/g)) declared.add(m[1]!);
    const undeclared = [...readBy].filter(([name]) => !declared.has(name)).map(([name, where]) => `${name} in ${where.join(', ')}`);
    expect(undeclared).toEqual([]);
  });
});
