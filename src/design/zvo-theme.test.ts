import { readFileSync } from 'node:fs';
import { afterEach, describe, expect, it } from 'vitest';
import tokensJson from '../../design/tokens.json';
import { accel, accents, highlights, setTheme } from 'zvo-theme';
import { generateAll, OUTPUTS, resolveColour } from '../../design/generate.mjs';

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
    const fresh = generateAll() as { theme: string; css: string };
    const paths = OUTPUTS as { theme: string; css: string };
    expect(readFileSync(paths.theme, 'utf8')).toBe(fresh.theme);
    expect(readFileSync(paths.css, 'utf8')).toBe(fresh.css);
  });

  it('declares every accent block and the dark twins', () => {
    const css = readFileSync((OUTPUTS as { css: string }).css, 'utf8');
    for (const a of ['brivel', 'blue-moon', 'monochrome']) {
      expect(css).toContain(`[data-mode=dark][data-accent=${a}]`);
      expect(css).toContain(`:root:not([data-mode])[data-accent=${a}]`);
    }
    expect(css).toMatch(/\[data-accent=monochrome\] \{\n\s+--zvo-accent: oklch\(\.56 0 265\);/);
    expect(css).toContain('@media (max-width: 559.98px)');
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
