import { describe, expect, it } from 'vitest';
import {
  bindingRefusal,
  eventMatchesShortcut,
  isBareShortcut,
  isKeyConsumingControl,
  isTypingTarget,
  physicalChord,
  printChord,
  resolveChord,
} from './bindings';

const press = (key: string, mods: Partial<Record<'ctrl' | 'shift' | 'alt' | 'meta', boolean>> = {}) => ({
  key,
  ctrlKey: mods.ctrl ?? false,
  shiftKey: mods.shift ?? false,
  altKey: mods.alt ?? false,
  metaKey: mods.meta ?? false,
});

describe('bindingRefusal', () => {
  it('refuses an unknown token, naming it and what it would become', () => {
    expect(bindingRefusal('cmd+k')).toBe(
      '"cmd+k" contains a token this parser does not know ("cmd"). It would be dropped, leaving a shorter binding than ' +
        'the one written — "cmd+k" becomes a bare "k". Use mod, ctrl, shift or alt.',
    );
  });
  it.each(['ctrl+alt+x', 'mod+alt+x', 'Control+Option+X'])('refuses Alt with Ctrl in %s', (b) => {
    expect(bindingRefusal(b)).toBe(
      `"${b}" pairs Alt with Ctrl. Off macOS that is exactly what AltGr reports, so this chord cannot be told apart ` +
        'from a reader typing a character their layout puts behind AltGr — it would fire on a bare keystroke. Choose a chord without Alt.',
    );
  });
  it.each(['mod+', 'shift', ''])('says %j names no key', (b) => {
    expect(bindingRefusal(b)).toBe(`"${b}" names no key`);
  });
  it.each(['mod+K', 'Shift+ArrowLeft', 'j', 'F1', 'mod+\\', 'mod+|', 'Space', 'alt+x', 'mod+,'])('accepts %s', (b) => {
    expect(bindingRefusal(b)).toBeNull();
  });
});

describe('matching a key press', () => {
  it.each<[string, ReturnType<typeof press>, boolean]>([
    ['/', press('/'), true],
    ['/', press('/', { shift: true }), true],
    ['/', press('?', { shift: true }), false],
    ['Space', press(' '), true],
    ['Space', press(' ', { shift: true }), false],
    ['Shift+Space', press(' ', { shift: true }), true],
    ['j', press('j'), true],
    ['j', press('J', { shift: true }), false],
    ['Shift+j', press('J', { shift: true }), true],
    ['Shift+j', press('j'), false],
    ['mod+K', press('k', { ctrl: true }), true],
    ['mod+K', press('k', { meta: true }), false],
    ['mod+K', press('k', { ctrl: true, alt: true }), false],
    ['mod+=', press('=', { ctrl: true }), true],
    ['mod+=', press('+', { ctrl: true, shift: true }), false],
    ['mod+|', press('|', { ctrl: true, shift: true }), true],
    ['mod+[', press('[', { ctrl: true }), true],
    ['ArrowRight', press('ArrowRight', { shift: true }), false],
    ['Shift+ArrowRight', press('ArrowRight', { shift: true }), true],
    ['esc', press('Escape'), true],
    ['F1', press('F1'), true],
  ])('%s against %o is %s', (binding, event, matches) => {
    expect(eventMatchesShortcut(event, binding)).toBe(matches);
  });

  it('never matches the Ctrl+Alt that AltGr reports', () => {
    // AltGr+q gives "@" on a German layout, reported with Ctrl and Alt down.
    for (const b of ['mod+q', 'ctrl+q', 'q', 'alt+q', 'mod+@', '@']) {
      expect(eventMatchesShortcut(press('@', { ctrl: true, alt: true }), b)).toBe(false);
    }
  });

  it('leaves Shift untested only for caseless characters', () => {
    expect(resolveChord('/')).toEqual({ key: '/', meta: false, ctrl: false, alt: false, shift: null });
    expect(resolveChord('Space').shift).toBe(false);
    expect(resolveChord('shift+/').shift).toBe(true);
    expect(resolveChord('mod+k', true)).toEqual({ key: 'k', meta: true, ctrl: false, alt: false, shift: false });
  });

  it('writes one physical chord for differently spelt bindings', () => {
    expect(physicalChord('mod+K')).toBe(physicalChord('Control+k'));
    expect(physicalChord('mod+K', true)).not.toBe(physicalChord('ctrl+k', true));
    expect(physicalChord('Shift+Alt+Left')).toBe('alt+shift+arrowleft');
  });
});

it.each<[string, string]>([
  ['mod+Shift+F', 'Ctrl+Shift+F'],
  ['Shift+ArrowLeft', 'Shift+←'],
  ['j', 'J'],
  ['mod+\\', 'Ctrl+\\'],
  ['mod+|', 'Ctrl+|'],
  ['Space', 'Space'],
  ['F1', 'F1'],
  ['mod+,', 'Ctrl+,'],
  ['alt+ArrowUp', 'Alt+↑'],
])('prints %s as %s', (binding, shown) => {
  expect(printChord(binding)).toBe(shown);
});

it.each<[string, boolean]>([
  ['j', true],
  ['Shift+j', true],
  ['Space', true],
  ['F1', false],
  ['F12', false],
  ['Escape', false],
  ['mod+k', false],
  ['alt+k', false],
])('%s is bare: %s', (b, bare) => {
  expect(isBareShortcut(b)).toBe(bare);
});

function el(html: string): Element {
  const parsed = new DOMParser().parseFromString(`<div>${html}</div>`, 'text/html').body.firstElementChild!;
  const host = document.importNode(parsed, true);
  document.body.replaceChildren(host);
  return host.querySelector('[data-t]')!;
}

describe('focus targets', () => {
  it.each<[string, boolean]>([
    ['<input data-t>', true],
    ['<input data-t type="search">', true],
    ['<input data-t type="checkbox">', false],
    ['<input data-t type="range">', false],
    ['<textarea data-t></textarea>', true],
    ['<select data-t></select>', true],
    ['<div contenteditable="true"><span data-t>x</span></div>', true],
    ['<div contenteditable=""><b data-t>x</b></div>', true],
    ['<div contenteditable="false"><b data-t>x</b></div>', false],
    ['<button data-t>x</button>', false],
  ])('%s is a typing target: %s', (html, typing) => {
    expect(isTypingTarget(el(html))).toBe(typing);
  });

  it.each<[string, string, boolean]>([
    ['<button data-t>x</button>', ' ', true],
    ['<button data-t>x</button>', 'Enter', true],
    ['<button data-t>x</button>', 'ArrowRight', false],
    ['<button data-t>x</button>', 'j', false],
    ['<a data-t href="#x">x</a>', 'Enter', true],
    ['<a data-t href="#x">x</a>', ' ', false],
    ['<a data-t>x</a>', 'Enter', false],
    ['<input data-t type="checkbox">', ' ', true],
    ['<input data-t type="checkbox">', 'j', false],
    ['<div data-t role="switch">x</div>', ' ', true],
    ['<div data-t role="switch">x</div>', 'ArrowLeft', false],
    ['<div data-t role="tab">x</div>', 'ArrowLeft', true],
    ['<div data-t role="option">x</div>', 'End', true],
    ['<div data-t>x</div>', ' ', false],
  ])('%s consumes %j: %s', (html, key, consumes) => {
    expect(isKeyConsumingControl(el(html), key)).toBe(consumes);
  });
});
