import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import tokensJson from '../../design/tokens.json';
import { accel, accents, highlights, setTheme } from 'zvo-theme';
import { expandCustomMedia, generateAll, OUTPUTS, readTokens, resolveColour, staleOutputs } from '../../design/generate.mjs';
import { designCurrent, tokenMedia } from '../../vite.config';

const root = document.documentElement;
afterEach(() => {
  for (const a of ['data-mode', 'data-density', 'data-brand', 'data-accent']) root.removeAttribute(a);
});

describe('setTheme', () => {
  it('stamps mode, density, brand and the accent in kebab case', () => {
    setTheme('dark', 'compact', 'blueMoon', 'ostrane');
    expect(root.dataset).toMatchObject({ mode: 'dark', density: 'compact', brand: 'ostrane', accent: 'blue-moon' });
  });

  it('removes the accent when none is given and defaults the density', () => {
    setTheme('dark', 'compact', 'blueMoon', 'ostrane');
    setTheme('light', undefined, undefined, 'ostrane');
    expect(root.getAttribute('data-accent')).toBeNull();
    expect(root.dataset).toMatchObject({ mode: 'light', density: 'comfortable', brand: 'ostrane' });
  });

  it('changes nothing but attributes on the root', () => {
    setTheme('dark', 'dense', 'forest', 'ostrane');
    expect(root.getAttribute('style')).toBeNull();
  });
});

describe('accel', () => {
  it.each([
    ['mod+Shift+F', 'Ctrl+Shift+F'],
    ['MOD+K', 'Ctrl+K'],
    ['Mod+,', 'Ctrl+,'],
    ['F1', 'F1'],
    ['modern+X', 'modern+X'],
  ])('%s prints %s on Linux', (shortcut, want) => {
    expect(accel(shortcut, false)).toBe(want);
  });
});

describe('the token tables', () => {
  it('offer the eleven accents in picker order with their hues', () => {
    expect(accents.map((a) => [a.key, a.label, a.hue])).toEqual([
      ['brivel', 'Brivel Gold', 72],
      ['crimson', 'Crimson', 15],
      ['desert', 'Desert Clay', 45],
      ['forest', 'Forest Green', 143],
      ['harbor', 'Harbor Teal', 192],
      ['polar', 'Polar Ice', 215],
      ['standard', 'Standard Blue', 249],
      ['blueMoon', 'Blue Moon', 271],
      ['amethyst', 'Amethyst', 310],
      ['rose', 'Rose', 350],
      ['monochrome', 'Monochrome', 265],
    ]);
    const mono = accents.find((a) => a.key === 'monochrome')!;
    expect(mono.chroma).toBe(0);
    // Chroma 0 resolves to a grey.
    const [r, g, b] = [1, 3, 5].map((i) => mono.light.accent.slice(i, i + 2));
    expect(new Set([r, g, b]).size).toBeLessThanOrEqual(2);
  });

  it('resolve the default ramp to the published sRGB values', () => {
    const brivel = accents[0]!;
    expect(brivel.light).toEqual({ accent: '#a96100', accentInk: '#8c4700', soft: '#feedd9', line: '#eacba6', onAccent: '#ffffff' });
    expect(brivel.dark).toEqual({ accent: '#dd9314', accentInk: '#f8b65d', soft: '#3c2401', line: '#684512', onAccent: '#090d16' });
  });

  it('list the highlight colours in palette order with their resolved fills and lines', () => {
    expect(highlights.map((h) => [h.key, h.label, h.light.fill, h.light.line, h.dark.fill, h.dark.line])).toEqual([
      ['amber', 'Amber', '#f5dba5', '#ba8700', '#4f3100', '#966400'],
      ['sage', 'Sage', '#c0ecc0', '#47a34e', '#084511', '#248430'],
      ['sky', 'Sky', '#abe8ff', '#009ad5', '#003f61', '#007bb4'],
      ['rose', 'Rose', '#ffcae0', '#dc6b9b', '#5d1c3a', '#ae4273'],
    ]);
  });
});

describe('the generated design-system layer', () => {
  it('is current with the token file', () => {
    const fresh = generateAll() as Record<string, string>;
    const paths = OUTPUTS as Record<string, string>;
    expect(Object.keys(paths).sort()).toEqual(['accents', 'app', 'css', 'theme']);
    for (const name of Object.keys(paths)) expect(readFileSync(paths[name]!, 'utf8')).toBe(fresh[name]);
    expect(staleOutputs()).toEqual([]);
  });

  it('names the stale files, and the build refuses to start over them', () => {
    const paths = OUTPUTS as Record<string, string>;
    const edited = (path: string) => (path === paths.app ? '/* edited by hand */' : readFileSync(path, 'utf8'));
    expect(staleOutputs(undefined, edited)).toEqual([paths.app]);
    const missing = (path: string): string => {
      if (path === paths.theme) throw new Error('ENOENT');
      return readFileSync(path, 'utf8');
    };
    expect(staleOutputs(undefined, missing)).toEqual([paths.theme]);
    const refused: string[] = [];
    const start = (check: () => string[]) =>
      (designCurrent(check).buildStart as (this: unknown) => void).call({
        error: (message: string) => {
          refused.push(message);
          throw new Error(message);
        },
      });
    expect(() => start(() => [paths.css!])).toThrow(/out of date \(run npm run design\): .*zvo\.css/);
    start(() => []);
    expect(refused).toHaveLength(1);
  });

  it('writes one rule per highlight key of the token file, and the scripture face', () => {
    const app = (generateAll() as { app: string }).app;
    const keys = (tokensJson as { highlights: { key: string }[] }).highlights.map((h) => h.key);
    for (const key of keys) {
      expect(app).toContain(`[data-color-key='${key}'],\n.qw-surface .qw-v[data-highlight='${key}'] {\n  --qw-chrome-swatch-fill: var(--zvo-highlight-${key});`);
      expect(app).toContain(`::highlight(qw-mark-${key}) {\n  background-color: var(--zvo-highlight-${key});`);
    }
    expect(app.match(/\[data-color-key=/g)).toHaveLength(keys.length);
    expect(app).toContain('initial-value: "Charis SIL", Georgia, "Times New Roman", serif;');
  });

  it('declares every accent block and the dark twins', () => {
    const css = readFileSync((OUTPUTS as { css: string }).css, 'utf8');
    for (const a of ['brivel', 'blue-moon', 'monochrome']) {
      expect(css).toContain(`[data-mode=dark][data-accent=${a}]`);
      expect(css).toContain(`:root:not([data-mode])[data-accent=${a}]`);
    }
    expect(css).toMatch(/\[data-accent=monochrome\] \{\n\s+--zvo-accent: oklch\(\.56 0 265\);/);
    expect(css).toContain('@media (max-width: 559.98px)');
    expect(css).toContain('grid-template-columns: 200px minmax(0, 1fr);');
    expect(css).not.toMatch(/\$(bp|chrome)-/);
  });
});

describe('the token breakpoints as custom media', () => {
  const tokens = readTokens();
  it.each([
    ['(--zvo-below-sm)', '(max-width: 559.98px)'],
    ['(--zvo-from-sm)', '(min-width: 560px)'],
    ['(--zvo-from-md)', '(min-width: 760px)'],
    ['(--zvo-below-xl), print', '(max-width: 1023.98px), print'],
    ['(--zvo-below-sm), (pointer: coarse) and (max-height: 559.98px)', '(max-width: 559.98px), (pointer: coarse) and (max-height: 559.98px)'],
    ['(min-width: 480px)', '(min-width: 480px)'],
  ])('expands %s', (params, want) => {
    expect(expandCustomMedia(tokens, params)).toBe(want);
    const rule = { params };
    tokenMedia(tokens).AtRule.media(rule);
    expect(rule.params).toBe(want);
  });

  it.each(['(--zvo-below-huge)', '(--zvo-over-sm)'])('refuses %s', (params) => {
    expect(() => expandCustomMedia(tokens, params)).toThrow(/unknown custom media/);
  });
});

describe('highlight fills', () => {
  // WCAG relative luminance of an sRGB hex colour.
  const luminance = (hex: string) => {
    const [r, g, b] = [1, 3, 5].map((i) => {
      const c = parseInt(hex.slice(i, i + 2), 16) / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    }) as [number, number, number];
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const contrast = (a: string, b: string) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
    return (hi + 0.05) / (lo + 0.05);
  };
  const tokens = tokensJson as { modes: Record<'light' | 'dark', Record<string, string>> };

  it.each(['light', 'dark'] as const)('keep ink and ink2 readable in %s mode', (mode) => {
    for (const h of highlights) {
      for (const ink of ['ink', 'ink2']) {
        const text = (resolveColour as (v: string) => string)(tokens.modes[mode][ink]!);
        expect(contrast(text, h[mode].fill), `${ink} on ${h.key}`).toBeGreaterThanOrEqual(4.5);
      }
    }
  });
});
