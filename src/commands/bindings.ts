// The binding grammar: how a shortcut is written, refused, resolved to what the browser
// reports, matched against a key press and printed.

export interface ParsedShortcut {
  mod: boolean;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
  /** The key part, lower-cased and de-aliased; "" when there is none. */
  key: string;
  /** Parts other than the last that are not modifiers. */
  unknown: string[];
}

const MODIFIERS = new Set(['mod', 'ctrl', 'control', 'shift', 'alt', 'option']);
const ALIASES: Record<string, string> = {
  up: 'arrowup',
  down: 'arrowdown',
  left: 'arrowleft',
  right: 'arrowright',
  esc: 'escape',
  del: 'delete',
  space: ' ',
  spacebar: ' ',
};

export function isMac(): boolean {
  return false;
}

function normaliseKey(key: string): string {
  const lower = key.toLowerCase();
  return ALIASES[lower] ?? lower;
}

/** Splits on "+", keeping a "+" key written last ("mod++"). */
function parts(binding: string): string[] {
  if (binding === '') return [];
  const raw = binding.split('+');
  if (binding.endsWith('++')) {
    raw.splice(raw.length - 2, 2, '+');
  }
  return raw;
}

export function parseShortcut(binding: string): ParsedShortcut {
  const out: ParsedShortcut = { mod: false, ctrl: false, shift: false, alt: false, key: '', unknown: [] };
  const all = parts(binding);
  const others: string[] = [];
  for (const part of all) {
    const lower = part.toLowerCase();
    if (MODIFIERS.has(lower)) {
      if (lower === 'mod') out.mod = true;
      else if (lower === 'ctrl' || lower === 'control') out.ctrl = true;
      else if (lower === 'shift') out.shift = true;
      else out.alt = true;
    } else if (part !== '') {
      others.push(part);
    }
  }
  const last = others.pop();
  out.key = last === undefined ? '' : normaliseKey(last);
  out.unknown = others;
  return out;
}

/** Why a binding cannot be used, as a sentence for the user; null when it is usable. */
export function bindingRefusal(binding: string): string | null {
  const p = parseShortcut(binding);
  if (p.key === '') return `"${binding}" names no key`;
  if (p.unknown.length > 0) {
    const listed = p.unknown.map((u) => `"${u}"`).join(', ');
    return (
      `"${binding}" contains a token this parser does not know (${listed}). ` +
      'It would be dropped, leaving a shorter binding than the one written — "cmd+k" becomes a bare "k". ' +
      'Use mod, ctrl, shift or alt.'
    );
  }
  if (p.alt && (p.ctrl || p.mod)) {
    return (
      `"${binding}" pairs Alt with Ctrl. Off macOS that is exactly what AltGr reports, so this chord cannot be ` +
      'told apart from a reader typing a character their layout puts behind AltGr — it would fire on a bare ' +
      'keystroke. Choose a chord without Alt.'
    );
  }
  return null;
}

export interface Chord {
  key: string;
  meta: boolean;
  ctrl: boolean;
  alt: boolean;
  /** null: Shift is not tested. */
  shift: boolean | null;
}

/** A single character with no upper and lower case, other than the space. */
function caselessCharacter(key: string): boolean {
  return [...key].length === 1 && key !== ' ' && key.toLowerCase() === key.toUpperCase();
}

export function resolveChord(binding: string, mac = isMac()): Chord {
  const p = parseShortcut(binding);
  const meta = mac ? p.mod : false;
  const ctrl = mac ? p.ctrl : p.ctrl || p.mod;
  const shift = !p.shift && caselessCharacter(p.key) ? null : p.shift;
  return { key: p.key, meta, ctrl, alt: p.alt, shift };
}

export function physicalChord(binding: string, mac = isMac()): string {
  const c = resolveChord(binding, mac);
  const out: string[] = [];
  if (c.meta) out.push('meta');
  if (c.ctrl) out.push('ctrl');
  if (c.alt) out.push('alt');
  if (c.shift === true) out.push('shift');
  out.push(c.key);
  return out.join('+');
}

export interface KeyLike {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export function eventMatchesShortcut(event: KeyLike, binding: string, mac = isMac()): boolean {
  if (typeof event.key !== 'string' || event.key === '') return false;
  const c = resolveChord(binding, mac);
  if (c.key === '') return false;
  if (normaliseKey(event.key) !== c.key) return false;
  if (event.metaKey !== c.meta || event.ctrlKey !== c.ctrl || event.altKey !== c.alt) return false;
  return c.shift === null || event.shiftKey === c.shift;
}

export function isBareShortcut(binding: string): boolean {
  const p = parseShortcut(binding);
  if (p.mod || p.ctrl || p.alt) return false;
  return !/^f[0-9]{1,2}$/.test(p.key) && p.key !== 'escape';
}

// The chords a text field answers itself: its own undo and redo stay with it.
const TEXT_EDITING = new Set(['mod+z', 'mod+shift+z', 'mod+y']);

/** True for a chord a field being typed in keeps for itself, whichever command it is bound to. */
export function isTextEditingChord(binding: string): boolean {
  const p = parseShortcut(binding);
  if (!p.mod || p.alt || p.ctrl) return false;
  return TEXT_EDITING.has(`mod+${p.shift ? 'shift+' : ''}${p.key}`);
}

const NON_TYPING_INPUTS = new Set(['button', 'checkbox', 'color', 'file', 'image', 'radio', 'range', 'reset', 'submit']);

export function isTypingTarget(el: Element | null): boolean {
  if (el === null) return false;
  const tag = el.tagName.toLowerCase();
  if (tag === 'input') {
    const type = (el.getAttribute('type') ?? 'text').toLowerCase();
    return !NON_TYPING_INPUTS.has(type);
  }
  if (tag === 'textarea' || tag === 'select') return true;
  return el.closest('[contenteditable="true"], [contenteditable=""]') !== null;
}

const CONSUMABLE = new Set([' ', 'enter', 'arrowup', 'arrowdown', 'arrowleft', 'arrowright', 'home', 'end', 'pageup', 'pagedown']);
const SPACE_ENTER_ROLES = new Set(['button', 'checkbox', 'radio', 'switch']);
const ALL_KEYS_ROLES = new Set(['slider', 'tab', 'menuitem', 'option', 'spinbutton']);

/** Whether the focused control keeps this key for itself (only Space, Enter, arrows, Home, End, PageUp, PageDown). */
export function isKeyConsumingControl(el: Element | null, key: string): boolean {
  if (el === null) return false;
  const k = normaliseKey(key);
  if (!CONSUMABLE.has(k)) return false;
  const spaceOrEnter = k === ' ' || k === 'enter';
  const tag = el.tagName.toLowerCase();
  if (tag === 'select' || tag === 'textarea' || tag === 'input') return true;
  if (tag === 'button') return spaceOrEnter;
  if (tag === 'a' && el.hasAttribute('href')) return k === 'enter';
  const role = (el.getAttribute('role') ?? '').toLowerCase();
  if (SPACE_ENTER_ROLES.has(role)) return spaceOrEnter;
  if (ALL_KEYS_ROLES.has(role)) return true;
  return false;
}

const PRINTED: Record<string, string> = {
  shift: 'Shift',
  alt: 'Alt',
  arrowleft: '←',
  arrowright: '→',
  arrowup: '↑',
  arrowdown: '↓',
};

/** The binding as shown to the user on Linux: mod+Shift+F → Ctrl+Shift+F, j → J. */
export function printChord(binding: string): string {
  const printed = parts(binding).map((part) => {
    const lower = part.toLowerCase();
    if (PRINTED[lower] !== undefined) return PRINTED[lower];
    if (/^[a-z]$/.test(part)) return part.toUpperCase();
    return part;
  });
  const joined = printed.join('+');
  return joined.replace(/\bmod\b/i, 'Ctrl');
}
