// Generates the design-system layer from tokens.json: the token module src/design/zvo-theme.ts,
// the design-system sheet src/styles/zvo.css, and src/styles/app-tokens.css, the application's
// rules that follow the token tables (one per highlight key, the scripture face). All three are
// generated; edit the tokens, components.css or this file, then run `npm run design`. With
// --check it only verifies that the committed outputs are current; the build checks the same
// (staleOutputs) before it starts.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const OUTPUTS = {
  theme: resolve(here, '../src/design/zvo-theme.ts'),
  accents: resolve(here, '../src/design/zvo-accents.ts'),
  css: resolve(here, '../src/styles/zvo.css'),
  app: resolve(here, '../src/styles/app-tokens.css'),
};

/** OKLCH to an sRGB hex colour, channels clamped to the sRGB range. */
export function oklchToHex(L, C, H) {
  const h = (H * Math.PI) / 180;
  const a = C * Math.cos(h);
  const b = C * Math.sin(h);
  const l = (L + 0.3963377774 * a + 0.2158037573 * b) ** 3;
  const m = (L - 0.1055613458 * a - 0.0638541728 * b) ** 3;
  const s = (L - 0.0894841775 * a - 1.291485548 * b) ** 3;
  const linear = [
    4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
    -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
    -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s,
  ];
  return (
    '#' +
    linear
      .map((v) => {
        const c = v <= 0.0031308 ? 12.92 * v : 1.055 * Math.pow(v, 1 / 2.4) - 0.055;
        return Math.round(Math.min(1, Math.max(0, c)) * 255)
          .toString(16)
          .padStart(2, '0');
      })
      .join('')
  );
}

/** Parses "oklch(L C H)" or passes a hex colour through. */
export function resolveColour(value) {
  const m = /^oklch\(\s*([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*\)$/.exec(value);
  if (m) return oklchToHex(Number(m[1]), Number(m[2]), Number(m[3]));
  if (/^#[0-9a-fA-F]{6}$/.test(value)) return value.toLowerCase();
  throw new Error(`not a colour the token module can resolve: ${value}`);
}

const num = (n) => String(n).replace(/^0\./, '.');
const oklch = (L, C, H) => `oklch(${num(L)} ${num(C)} ${num(H)})`;

export function kebab(key) {
  return key.replace(/([a-z])([A-Z])/g, '$1-$2').toLowerCase();
}

const RAMP = ['accent', 'accent-ink', 'accent-soft', 'accent-line', 'on-accent'];

/** The five accent tokens of one accent in one mode, as CSS values. */
function accentRamp(tokens, accent, mode) {
  const rule = tokens.accentRule[mode];
  const chroma = accent.chroma;
  const out = {};
  for (const name of RAMP) {
    const r = rule[name];
    out[name] = typeof r === 'string' ? r : oklch(r[0], chroma === undefined ? r[1] : chroma, accent.hue);
  }
  return out;
}

function highlightTokens(tokens, mode) {
  const out = {};
  for (const h of tokens.highlights) {
    out[`highlight-${h.key}`] = oklch(h[mode].fill[0], h[mode].fill[1], h.hue);
    out[`highlight-${h.key}-line`] = oklch(h[mode].line[0], h[mode].line[1], h.hue);
  }
  return out;
}

function block(selector, props, indent = '') {
  const lines = Object.entries(props).map(([k, v]) => `${indent}  ${k}: ${v};`);
  return `${indent}${selector} {\n${lines.join('\n')}\n${indent}}\n`;
}

const vars = (p, obj) => Object.fromEntries(Object.entries(obj).map(([k, v]) => [`--${p}-${k}`, v]));

function modeProps(tokens, mode) {
  const p = tokens.prefix;
  const fallback = tokens.accents.find((a) => a.key === tokens.defaultAccent);
  return {
    'color-scheme': mode,
    ...vars(p, tokens.modes[mode]),
    ...vars(p, accentRamp(tokens, fallback, mode)),
    ...vars(p, highlightTokens(tokens, mode)),
    [`--${p}-focus-color`]: `var(--${p}-accent)`,
  };
}

function brandProps(tokens, mode) {
  const p = tokens.prefix;
  const b = tokens.brand;
  const accent = tokens.accents.find((a) => a.key === b.accent);
  const props = {
    ...vars(p, accentRamp(tokens, accent, mode)),
    [`--${p}-accent-h`]: String(accent.hue),
    [`--${p}-accent-label`]: JSON.stringify(accent.label),
    ...vars(p, b[mode]),
    [`--${p}-${b.key}-words-of-christ`]: b[mode]['words-of-christ'],
    [`--${p}-focus-color`]: `var(--${p}-accent)`,
  };
  if (mode === 'light') {
    props[`--${p}-kicker-prefix`] = JSON.stringify(b.kickerPrefix);
    props[`--${p}-${b.key}-scripture-font`] = b.scriptureFont.family;
  }
  return props;
}

function accentProps(tokens, accent, mode) {
  const p = tokens.prefix;
  const props = vars(p, accentRamp(tokens, accent, mode));
  if (mode === 'light') {
    props[`--${p}-accent-h`] = String(accent.hue);
    props[`--${p}-accent-label`] = JSON.stringify(accent.label);
  }
  return props;
}

function faceStack(tokens, face) {
  return `${face}, ${tokens.systemUiFace}, ${tokens.fallbackFaces}`;
}

function rootProps(tokens) {
  const p = tokens.prefix;
  const props = {};
  const add = (name, value) => (props[`--${p}-${name}`] = String(value));
  for (const [k, v] of Object.entries(tokens.densities.comfortable)) add(k, v);
  add('fs-scale', tokens.fsScale);
  add('touch-target', tokens.touchTarget);
  for (const [name, [size, weight, leading, tracking]] of Object.entries(tokens.type)) {
    add(`type-${name}-size`, size);
    add(`type-${name}-weight`, weight);
    add(`type-${name}-leading`, leading);
    add(`type-${name}-tracking`, tracking);
  }
  add('font-display', faceStack(tokens, tokens.faces.display));
  add('font-body', faceStack(tokens, tokens.faces.body));
  add('font-mono', `${tokens.faces.mono}, ${tokens.systemMonoFace}, ${tokens.fallbackFaces.replace(/sans-serif$/, 'monospace')}`);
  for (const [k, v] of Object.entries(tokens.weights)) add(`weight-${k}`, v);
  for (const [k, v] of Object.entries(tokens.space)) add(`space-${k}`, v);
  for (const [k, v] of Object.entries(tokens.radius)) add(`radius-${k}`, v);
  for (const [k, v] of Object.entries(tokens.icon)) add(`icon-${k}`, v);
  for (const [k, v] of Object.entries(tokens.motion)) add(`motion-${k}`, v);
  for (const [k, v] of Object.entries(tokens.layer)) add(`layer-${k}`, v);
  add('focus-width', tokens.focus.width);
  add('focus-offset', tokens.focus.offset);
  for (const [k, v] of Object.entries(tokens.state)) add(`state-${k}`, v);
  for (const [k, v] of Object.entries(tokens.width)) add(`width-${k}`, `${v}px`);
  for (const [k, v] of Object.entries(tokens.breakpoint)) add(`bp-${k}`, `${v}px`);
  add('tooltip-delay', tokens.tooltipDelay);
  add(`${tokens.brand.key}-scripture-font`, tokens.brand.scriptureFont.family);
  add('kicker-prefix', '""');
  return props;
}

/**
 * Replaces $bp-NAME (the breakpoint) and $bp-NAME-below (the breakpoint minus .02px), and
 * $chrome-NAME with an application-shell width of the token file, in px.
 */
function expandBreakpoints(tokens, css) {
  return css
    .replace(/\$bp-([a-z]+)(-below)?/g, (_, name, below) => {
      const v = tokens.breakpoint[name];
      if (v === undefined) throw new Error(`unknown breakpoint ${name}`);
      return below ? `${v - 0.02}px` : `${v}px`;
    })
    .replace(/\$chrome-([A-Za-z]+)/g, (_, name) => {
      const v = tokens.appChrome[name];
      if (typeof v !== 'number') throw new Error(`unknown application-shell width ${name}`);
      return `${v}px`;
    });
}

/** The media query a custom-media name stands for: (--zvo-below-sm), (--zvo-from-md), … */
export function customMedia(tokens, name) {
  const m = /^--zvo-(below|from)-([a-z]+)$/.exec(name);
  const v = m ? tokens.breakpoint[m[2]] : undefined;
  if (v === undefined) return null;
  return m[1] === 'below' ? `(max-width: ${v - 0.02}px)` : `(min-width: ${v}px)`;
}

/** Expands every (--zvo-below-NAME) and (--zvo-from-NAME) in a media query list. */
export function expandCustomMedia(tokens, params) {
  return params.replace(/\((--zvo-[a-z]+-[a-z]+)\)/g, (whole, name) => {
    const query = customMedia(tokens, name);
    if (query === null) throw new Error(`unknown custom media ${name}`);
    return query;
  });
}

/** The application's rules that follow the token tables. */
export function generateAppCss(tokens) {
  const p = tokens.prefix;
  const keys = tokens.highlights.map((h) => h.key);
  const out = [];
  out.push('/* Generated by design/generate.mjs from design/tokens.json. Do not edit. */\n');
  out.push('/* The scripture face: a registered property, so an unset value still names the face. */');
  out.push(
    `@property --qw-scripture-font {\n  syntax: '*';\n  inherits: true;\n  initial-value: ${tokens.brand.scriptureFont.family};\n}\n`,
  );
  out.push('/* Each colour key sets its fill and line for whatever carries it: a swatch, the one-tap');
  out.push('   button, a colour dot, highlighted words (data-color-key), a whole-verse mark (data-highlight). */');
  for (const k of keys) {
    out.push(
      block(`[data-color-key='${k}'],\n.qw-surface .qw-v[data-highlight='${k}']`, {
        '--qw-chrome-swatch-fill': `var(--${p}-highlight-${k})`,
        '--qw-chrome-swatch-line': `var(--${p}-highlight-${k}-line)`,
      }),
    );
  }
  out.push('/* Marks over part of a verse, painted through the custom-highlight registry. */');
  for (const k of keys) out.push(block(`::highlight(qw-mark-${k})`, { 'background-color': `var(--${p}-highlight-${k})` }));
  out.push(
    `@media (forced-colors: active) {\n${block(keys.map((k) => `::highlight(qw-mark-${k})`).join(',\n  '), {
      'background-color': 'transparent',
      'text-decoration': 'underline 0.12em',
    }, '  ')}}\n`,
  );
  return out.join('\n');
}

export function generateCss(tokens, components) {
  const p = tokens.prefix;
  const dark = modeProps(tokens, 'dark');
  const brand = `[data-brand=${tokens.brand.key}]`;
  const out = [];
  out.push('/* Generated by design/generate.mjs from design/tokens.json and design/components.css. Do not edit. */\n');
  out.push(block(':root', { ...rootProps(tokens), ...modeProps(tokens, 'light') }));
  out.push(block('[data-mode=light]', modeProps(tokens, 'light')));
  // Before the front end stamps a mode, the system's preference decides.
  out.push(`@media (prefers-color-scheme: dark) {\n${block(':root:not([data-mode])', dark, '  ')}}\n`);
  out.push(block('[data-mode=dark]', dark));
  for (const name of ['compact', 'dense']) {
    out.push(block(`[data-density=${name}]`, vars(p, tokens.densities[name])));
  }
  out.push(block(`${brand}:not([data-density])`, vars(p, tokens.densities[tokens.brand.density])));
  out.push(block('[data-density=comfortable]', vars(p, tokens.densities.comfortable)));
  out.push(block(brand, brandProps(tokens, 'light')));
  out.push(
    `@media (prefers-color-scheme: dark) {\n${block(
      `:root:not([data-mode])${brand}, :root:not([data-mode]) ${brand}`,
      brandProps(tokens, 'dark'),
      '  ',
    )}}\n`,
  );
  out.push(block(`[data-mode=dark]${brand}, [data-mode=dark] ${brand}`, brandProps(tokens, 'dark')));
  for (const accent of tokens.accents) {
    const sel = `[data-accent=${kebab(accent.key)}]`;
    out.push(block(sel, accentProps(tokens, accent, 'light')));
    out.push(
      `@media (prefers-color-scheme: dark) {\n${block(
        `:root:not([data-mode])${sel}, :root:not([data-mode]) ${sel}`,
        accentProps(tokens, accent, 'dark'),
        '  ',
      )}}\n`,
    );
    out.push(block(`[data-mode=dark]${sel}, [data-mode=dark] ${sel}`, accentProps(tokens, accent, 'dark')));
  }
  out.push(expandBreakpoints(tokens, components));
  return out.join('\n');
}

function resolvedRamp(tokens, accent, mode) {
  const ramp = accentRamp(tokens, accent, mode);
  return {
    accent: resolveColour(ramp.accent),
    accentInk: resolveColour(ramp['accent-ink']),
    soft: resolveColour(ramp['accent-soft']),
    line: resolveColour(ramp['accent-line']),
    onAccent: resolveColour(ramp['on-accent']),
  };
}

function resolvedAccents(tokens) {
  return tokens.accents.map((a) => ({
    key: a.key,
    label: a.label,
    hue: a.hue,
    chroma: a.chroma ?? tokens.accentRule.light.accent[1],
    light: resolvedRamp(tokens, a, 'light'),
    dark: resolvedRamp(tokens, a, 'dark'),
  }));
}

// The accent table lives in a module of its own: only the pickers read it, so it stays out of
// the code the page needs before its first chapter.
export function generateAccents(tokens) {
  return (
    '// Generated by design/generate.mjs from design/tokens.json. Do not edit.\n' +
    "import type { Accent } from './zvo-theme';\n\n" +
    '/** The offered accents, in the order every picker lists them. */\n' +
    `export const accents: readonly Accent[] = ${JSON.stringify(resolvedAccents(tokens), null, 2)};\n`
  );
}

export function generateTheme(tokens, template) {
  const highlights = tokens.highlights.map((h) => ({
    key: h.key,
    label: h.label,
    hue: h.hue,
    light: {
      fill: oklchToHex(h.light.fill[0], h.light.fill[1], h.hue),
      line: oklchToHex(h.light.line[0], h.light.line[1], h.hue),
    },
    dark: {
      fill: oklchToHex(h.dark.fill[0], h.dark.fill[1], h.hue),
      line: oklchToHex(h.dark.line[0], h.dark.line[1], h.hue),
    },
  }));
  const b = tokens.brand;
  const brand = {
    key: b.key,
    accent: b.accent,
    density: b.density,
    kickerPrefix: b.kickerPrefix,
    light: { markColor: b.light['mark-color'], markSoft: b.light['mark-soft'], markInk: b.light['mark-ink'], wordsOfChrist: b.light['words-of-christ'] },
    dark: { markColor: b.dark['mark-color'], markSoft: b.dark['mark-soft'], markInk: b.dark['mark-ink'], wordsOfChrist: b.dark['words-of-christ'] },
    scriptureFont: b.scriptureFont,
  };
  const data = {
    HIGHLIGHTS: highlights,
    BRAND: brand,
    DEFAULT_ACCENT: tokens.defaultAccent,
    DENSITIES: Object.keys(tokens.densities),
    BREAKPOINTS: tokens.breakpoint,
    LAYERS: tokens.layer,
    WIDTHS: tokens.width,
    APP_CHROME: tokens.appChrome,
    ABOUT_LINKS: tokens.aboutLinks,
  };
  let text = template.replace('/*@HIGHLIGHT_KEY_TYPE*/', tokens.highlights.map((h) => `'${h.key}'`).join(' | '));
  for (const [name, value] of Object.entries(data)) {
    const marker = `/*@${name}*/`;
    if (!text.includes(marker)) throw new Error(`template lacks ${marker}`);
    text = text.replace(marker, JSON.stringify(value, null, 2));
  }
  const left = /\/\*@[A-Z_]+\*\//.exec(text);
  if (left) throw new Error(`template marker without data: ${left[0]}`);
  return `// Generated by design/generate.mjs from design/tokens.json and design/theme.template. Do not edit.\n${text}`;
}

export function generateAll() {
  const tokens = readTokens();
  const components = readFileSync(resolve(here, 'components.css'), 'utf8');
  const template = readFileSync(resolve(here, 'theme.template'), 'utf8');
  return { theme: generateTheme(tokens, template), accents: generateAccents(tokens), css: generateCss(tokens, components), app: generateAppCss(tokens) };
}

export function readTokens() {
  return JSON.parse(readFileSync(resolve(here, 'tokens.json'), 'utf8'));
}

/** The generated files whose committed text differs from what the token file gives now. */
export function staleOutputs(outputs = generateAll(), read = (path) => readFileSync(path, 'utf8')) {
  const stale = [];
  for (const [name, path] of Object.entries(OUTPUTS)) {
    let current = null;
    try {
      current = read(path);
    } catch {
      current = null;
    }
    if (current !== outputs[name]) stale.push(path);
  }
  return stale;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const outputs = generateAll();
  const stale = staleOutputs(outputs);
  if (process.argv.includes('--check')) {
    for (const path of stale) console.error(`design: ${path} is out of date; run npm run design`);
    if (stale.length > 0) process.exit(1);
  } else {
    for (const [name, path] of Object.entries(OUTPUTS)) {
      if (!stale.includes(path)) continue;
      writeFileSync(path, outputs[name]);
      console.log(`design: wrote ${path}`);
    }
  }
}
