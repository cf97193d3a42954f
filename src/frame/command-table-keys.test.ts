import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { testContext } from '../commands/context.fixture';
import { dispatchKey } from '../commands/dispatcher';
import { CommandRegistry } from '../commands/registry';
import { COMMANDS } from './command-table';

function key(k: string, mods: { ctrl?: boolean; shift?: boolean } = {}) {
  return new KeyboardEvent('keydown', { key: k, ctrlKey: mods.ctrl ?? false, shiftKey: mods.shift ?? false, cancelable: true });
}

function focusOn(html: string): Element {
  const parsed = new DOMParser().parseFromString(`<div>${html}</div>`, 'text/html').body.firstElementChild!;
  const host = document.importNode(parsed, true);
  document.body.replaceChildren(host);
  const target = host.querySelector('[data-t]') as HTMLElement;
  target.focus();
  return target;
}

let registry = new CommandRegistry();
beforeEach(() => {
  registry = new CommandRegistry();
});

describe('the global dispatcher', () => {
  beforeEach(() => {
    registry.register(COMMANDS);
  });

  it('stands down for a press another handler claimed, and claims the ones it runs', () => {
    const ctx = testContext();
    registry.setContext(ctx);
    const claimed = key('k', { ctrl: true });
    claimed.preventDefault();
    expect(dispatchKey(registry, claimed, {}, document.body)).toBeNull();
    expect(ctx.frame.open).not.toHaveBeenCalled();
    const fresh = key('k', { ctrl: true });
    expect(dispatchKey(registry, fresh, {}, document.body)).toBe('app.palette');
    expect(fresh.defaultPrevented).toBe(true);
    expect(ctx.frame.open).toHaveBeenCalledExactlyOnceWith({ kind: 'palette' });
  });

  it.each<[string, string, ReturnType<typeof key>, string | null]>([
    ['j in a text box types', '<textarea data-t></textarea>', key('j'), null],
    ['F1 in a text box opens Help', '<input data-t>', key('F1'), 'app.help'],
    ['Space over a checkbox is the checkbox’s', '<input data-t type="checkbox">', key(' '), null],
    ['Shift+Space over a button is the button’s', '<button data-t>b</button>', key(' ', { shift: true }), null],
    ['j over a checkbox still moves the cursor', '<input data-t type="checkbox">', key('j'), 'verse.next'],
    ['Space on the page turns a page', '<div data-t tabindex="0">x</div>', key(' '), 'bible.pageForward'],
    ['Shift+j extends the selection', '<div data-t tabindex="0">x</div>', key('J', { shift: true }), 'verse.extendNext'],
    ['/ opens search', '<div data-t tabindex="0">x</div>', key('/'), 'search.open'],
    ['Ctrl+K in a text box opens the palette', '<input data-t>', key('k', { ctrl: true }), 'app.palette'],
    ['Ctrl+Z on the page takes the toast’s Undo', '<div data-t tabindex="0">x</div>', key('z', { ctrl: true }), 'edit.undo'],
    ['Ctrl+Z in a note’s text box is the box’s own undo', '<textarea data-t></textarea>', key('z', { ctrl: true }), null],
  ])('%s', (_, html, event, ran) => {
    registry.setContext(testContext({ undoArmed: true, controller: { step: vi.fn(), page: vi.fn(), extendSelection: vi.fn() } }));
    const target = focusOn(html);
    expect(dispatchKey(registry, event, {}, target)).toBe(ran);
    expect(event.defaultPrevented).toBe(ran !== null);
  });

  it('claims no gated bare key without a context', () => {
    const event = key('j');
    expect(dispatchKey(registry, event, {}, document.body)).toBeNull();
    expect(event.defaultPrevented).toBe(false);
  });

  it('follows the overrides: an emptied binding frees its key, a new one takes it', () => {
    registry.setContext(testContext());
    expect(dispatchKey(registry, key('k', { ctrl: true }), { 'app.palette': '' }, document.body)).toBeNull();
    expect(dispatchKey(registry, key('y', { ctrl: true }), { 'app.palette': 'mod+Y' }, document.body)).toBe('app.palette');
    expect(dispatchKey(registry, key('k', { ctrl: true }), { 'app.palette': { bad: true } }, document.body)).toBe('app.palette');
  });
});
