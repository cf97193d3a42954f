// A test double of the page-side API the desktop shell injects (window.__OSTRANE__), with the
// same shape and the same plain-string rejections. Test code only: the bundle never imports it.
// installNativeDouble must stay self-contained: browser tests inject its source text.
export function installNativeDouble(target, options) {
  'use strict';
  const opts = options || {};
  const calls = [];
  const listeners = new Map();
  let nextId = 1;
  const storeData = new Map(Object.entries(opts.store || {}));
  const responders = Object.assign(
    {
      'plugin:event|listen': () => null,
      'plugin:store|load': () => null,
      'plugin:store|entries': () => Array.from(storeData.entries()),
      'plugin:store|set': (args) => {
        storeData.set(args.key, args.value);
        return null;
      },
      'plugin:store|save': () => null,
    },
    opts.responders || {},
  );

  function invoke(name, args) {
    const record = { name: name, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) };
    calls.push(record);
    return new Promise((resolve, reject) => {
      const respond = responders[name];
      if (respond === undefined) {
        reject('Command ' + name + ' not found');
        return;
      }
      try {
        Promise.resolve(typeof respond === 'function' ? respond(record.args) : respond).then(resolve, reject);
      } catch (e) {
        reject(e);
      }
    });
  }

  function targetLabel(o) {
    if (!o || o.target === undefined || o.target === null) return null;
    if (typeof o.target === 'string') return o.target;
    return typeof o.target.label === 'string' ? o.target.label : null;
  }

  function listen(event, handler, o) {
    const t = targetLabel(o);
    return invoke('plugin:event|listen', { event: event, target: t }).then(() => {
      const id = nextId++;
      listeners.set(id, { event: event, handler: handler, target: t });
      return function unlisten() {
        listeners.delete(id);
      };
    });
  }

  function emit(event, payload, to) {
    const t = to === undefined ? null : to;
    for (const [id, l] of Array.from(listeners)) {
      if (l.event !== event || !listeners.has(id)) continue;
      if (t !== null && l.target !== null && l.target !== t) continue;
      l.handler({ event: event, id: id, payload: JSON.parse(JSON.stringify(payload)) });
    }
  }

  function store(path) {
    const call = (cmd, extra) => invoke('plugin:store|' + cmd, Object.assign({ path: path }, extra));
    return {
      path: path,
      get: (key) => call('get', { key: key }),
      set: (key, value) => call('set', { key: key, value: value === undefined ? null : value }),
      entries: () => call('entries'),
      save: () => call('save'),
    };
  }

  const api = {
    invoke: invoke,
    event: { listen: listen, unlisten: () => Promise.resolve(null) },
    window: {
      label: opts.label === undefined ? 'main' : opts.label,
      minimize: () => invoke('plugin:window|minimize', {}),
      toggleMaximize: () => invoke('plugin:window|toggle_maximize', {}),
    },
    store: { load: (path) => invoke('plugin:store|load', { path: path }).then(() => store(path)) },
    dialog: {
      open: (o) => invoke('plugin:dialog|open', { options: o || {} }),
      save: (o) => invoke('plugin:dialog|save', { options: o || {} }),
    },
    opener: { openUrl: (url) => invoke('plugin:opener|open_url', { url: url }) },
    webview: { print: () => invoke('plugin:webview|print', {}) },
  };

  const control = {
    calls: calls,
    responders: responders,
    storeData: storeData,
    emit: emit,
    listenerCount: (event) => Array.from(listeners.values()).filter((l) => l.event === event).length,
    listenerTargets: (event) =>
      Array.from(listeners.values())
        .filter((l) => l.event === event)
        .map((l) => l.target),
  };
  target.__OSTRANE__ = api;
  target.__OSTRANE_DOUBLE__ = control;
  return control;
}
