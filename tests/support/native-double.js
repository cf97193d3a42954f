// A test double of the desktop shell's page side, built from the shell's own page bridge
// (shell/src/platform/page_bridge.js) over a fake transport. The bridge does what it does in the
// window: it sends the arguments as JSON text, parses the answer's text, rejects with a plain
// string, guards each event handler, and hears its answers and events in a later task. The
// transport plays the native side: it checks each command's required keys and refuses with the
// command bridge's sentences, then asks the test's responders (or a forwarder to the real engine).
// Test code only: the bundle never imports it.
// The bridge's own text as a function of (window, label), the way the shell injects it with the
// window's label in place of its placeholder (the build's page-bridge module; see vite.config.ts).
import { installPageBridge, PAGE_BRIDGE_BODY } from 'ostrane:page-bridge';

// The keys each command of the command bridge requires, in the order it reads them.
export const REQUIRED_KEYS = {
  getBooks: [],
  getChapter: ['book', 'chapter'],
  getFootnotes: ['book', 'chapter'],
  getCrossRefs: ['blockId'],
  getOutline: ['book'],
  getPassage: ['range'],
  parseReference: ['input'],
  formatReference: ['range', 'style'],
  formatChapter: ['book', 'chapter', 'style'],
  requestGoToVerse: ['verseId'],
  quickSearch: ['q'],
  searchVerses: ['q', 'sort', 'offset', 'limit', 'wholeWords'],
  listTopicLetters: [],
  listTopicRoots: ['letter'],
  listTopicSections: ['topicId'],
  getTopic: ['topicId'],
  getTopicsForVerse: ['verseId'],
  searchTopics: ['q', 'limit'],
  listHighlights: ['range'],
  listAllHighlights: [],
  setHighlight: ['args'],
  clearHighlight: ['range'],
  listNotes: ['range'],
  listAllNotes: [],
  upsertNote: ['args'],
  deleteNote: ['id'],
  listBookmarks: [],
  setBookmark: ['args'],
  listBookmarkGroups: [],
  setBookmarkGroup: ['args'],
  setBookmarkGroupMember: ['args'],
  moveBookmarkInGroup: ['args'],
  getPosition: ['scope'],
  setPosition: ['args'],
  takeContinueOffer: [],
  recordVisit: ['verseId'],
  listRecentPassages: [],
  getPref: ['key'],
  setPref: ['args'],
  exportAnnotations: ['path'],
  importAnnotations: ['path'],
  exportMarkdown: ['path', 'currentBook'],
  setSyncFolder: [],
  getSyncStatus: [],
  getContentMeta: [],
  getCredits: [],
  menuEnabledSet: ['enabled'],
  menuShortcutsSet: ['overrides'],
  setBackConsumable: ['consumable'],
  openWindow: ['request'],
};

/** Installs the double on target (a window) and answers its control object. */
export function installNativeDouble(target, options) {
  const opts = Object.assign({}, options || {});
  if (typeof opts.bridge !== 'function') opts.bridge = installPageBridge;
  opts.requiredKeys = opts.requiredKeys || REQUIRED_KEYS;
  return installDouble(target, opts);
}

// A page script may inject the double as `(${installNativeDouble.toString()})(window, options)`:
// its text is then a self-contained function carrying the bridge and the command table.
installNativeDouble.toString = () =>
  `function installNativeDouble(target, options) {\n` +
  `return (${installDouble.toString()})(target, Object.assign({}, options || {}, {\n` +
  `requiredKeys: ${JSON.stringify(REQUIRED_KEYS)},\n` +
  `bridge: function (window, __windowLabel) {\n${PAGE_BRIDGE_BODY}\n}}));\n}`;

/**
 * The double as a script for a browser page (page.addInitScript), with its options: responders
 * given as values, and `forward`, the name of a page function (page.exposeFunction) that answers
 * every other command as (name, argsText) → reply text. The control object is
 * window.__OSTRANE_DOUBLE__.
 */
export function nativeDoubleScript(options) {
  const opts = Object.assign({}, options || {});
  const json = JSON.stringify(Object.assign(opts, { requiredKeys: REQUIRED_KEYS }));
  return (
    `(${installDouble.toString()})(window, Object.assign(${json}, {\n` +
    `bridge: function (window, __windowLabel) {\n${PAGE_BRIDGE_BODY}\n}}));`
  );
}

// Self-contained: nativeDoubleScript sends its source text into the page.
function installDouble(target, opts) {
  'use strict';
  const calls = [];
  const later = (fn) => setTimeout(fn, 0);
  const storeData = new Map(Object.entries(opts.store || {}));
  const responders = Object.assign(
    {
      'plugin:event|listen': () => null,
      'plugin:event|unlisten': () => null,
      'plugin:store|load': () => null,
      'plugin:store|get': (args) => (storeData.has(args.key) ? storeData.get(args.key) : null),
      'plugin:store|entries': () => Array.from(storeData.entries()),
      'plugin:store|set': (args) => {
        storeData.set(args.key, args.value);
        return null;
      },
      'plugin:store|save': () => null,
    },
    opts.responders || {},
  );
  const forward = typeof opts.forward === 'string' ? opts.forward : null;

  // The bridge's rejections are plain strings; a responder's Error gives its message.
  function sentence(e) {
    if (typeof e === 'string') return e;
    if (e !== null && typeof e === 'object' && typeof e.message === 'string') return e.message;
    return String(e);
  }
  const refusal = (text) => JSON.stringify({ ok: false, error: text });

  // The native side's checks before a command runs, as the command bridge words them.
  function refusedArgs(name, args, bytes) {
    for (const key of opts.requiredKeys[name]) {
      if (bytes) {
        return `invalid args \`${key}\` for command \`${name}\`: command ${name} expected a value for key ${key} but the IPC call used a bytes payload`;
      }
      if (args === null || typeof args !== 'object' || Array.isArray(args) || !(key in args)) {
        return `invalid args \`${key}\` for command \`${name}\`: command ${name} missing required key ${key}`;
      }
    }
    return null;
  }

  function answer(record, bytes) {
    const plugin = record.name.startsWith('plugin:');
    // A name outside the command table is unknown to the native side, whatever a test set up.
    if (!plugin && opts.requiredKeys[record.name] === undefined) return Promise.resolve(refusal(`Command ${record.name} not found`));
    const refused = plugin ? null : refusedArgs(record.name, record.args, bytes);
    if (refused !== null) return Promise.resolve(refusal(refused));
    const respond = responders[record.name];
    if (respond === undefined) {
      if (forward !== null && typeof target[forward] === 'function') {
        return Promise.resolve(target[forward](record.name, JSON.stringify(record.args))).then(String, (e) =>
          refusal(sentence(e)),
        );
      }
      return Promise.resolve(refusal(`Command ${record.name} not found`));
    }
    return new Promise((resolve) => resolve(typeof respond === 'function' ? respond(record.args) : respond)).then(
      (value) => JSON.stringify({ ok: true, value: value === undefined ? null : value }),
      (e) => refusal(sentence(e)),
    );
  }

  // The native end of the page channel: a request is heard at once, answered in a later task.
  function postMessage(message) {
    const bytes = message.bytes === true;
    const record = { name: message.name, args: bytes ? null : JSON.parse(message.args) };
    calls.push(record);
    return new Promise((resolve) => later(() => answer(record, bytes).then(resolve)));
  }

  const native = { webkit: { messageHandlers: { ostrane: { postMessage: postMessage } } } };
  opts.bridge(native, opts.label === undefined ? 'main' : opts.label);
  const bridge = native.__OSTRANE__;
  const dispatch = native.__OSTRANE_DISPATCH__;

  // The bridge keeps its listeners to itself; the double follows them from the same calls.
  const listening = new Map();
  let nextListen = 1;
  function listen(event, handler, o) {
    const id = nextListen++;
    const t = !o || o.target === undefined || o.target === null ? null : typeof o.target === 'string' ? o.target : o.target.label;
    if (typeof event === 'string' && typeof handler === 'function') listening.set(id, { event: event, target: t });
    return bridge.event.listen(event, handler, o).then(
      (unlisten) => () => {
        listening.delete(id);
        return unlisten();
      },
      (e) => {
        listening.delete(id);
        throw e;
      },
    );
  }

  // Events travel as JSON text and arrive in a later task; the answer settles after delivery.
  function emit(event, payload, to) {
    const text = JSON.stringify(payload === undefined ? null : payload);
    return new Promise((resolve) =>
      later(() => {
        try {
          dispatch(event, text, to === undefined ? null : to);
        } finally {
          resolve();
        }
      }),
    );
  }

  const api = Object.assign({}, bridge, { event: Object.assign({}, bridge.event, { listen: listen }) });
  const control = {
    calls: calls,
    responders: responders,
    storeData: storeData,
    emit: emit,
    listenerCount: (event) => Array.from(listening.values()).filter((l) => l.event === event).length,
    listenerTargets: (event) =>
      Array.from(listening.values())
        .filter((l) => l.event === event)
        .map((l) => l.target),
  };
  target.__OSTRANE__ = api;
  target.__OSTRANE_DOUBLE__ = control;
  return control;
}
