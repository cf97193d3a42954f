// Page side of the bridge, injected into every page of the application before its own scripts.
// It defines window.__OSTRANE__ and the entry the native side calls to deliver events.
// __OSTRANE_LABEL__ at the end is replaced per web view with the window's label as a JSON string.
(function (windowLabel) {
  'use strict';
  // Replaced per web view with a secret of the window's channel. Only this script, injected into
  // the top frame alone, sends it; a message posted to the channel any other way (by a frame
  // inside the page, say) lacks it and is refused.
  const channelKey = '__OSTRANE_CHANNEL_KEY__';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.ostrane;
  if (!channel) return;
  // Taken now so that later changes by page code cannot redirect the bridge.
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const PromiseCtor = Promise;
  const reject = (v) => PromiseCtor.reject(v);
  const isView = ArrayBuffer.isView;

  // The native side answers every request it hears. A window that is closing hears none: a
  // request then comes back with no answer at all, or the channel has gone and refuses the post.
  // The page goes with its window, so the request stays unsettled instead of failing every caller
  // (and each one's error line) while the page is torn down.
  const unanswered = new PromiseCtor(() => {});

  function invoke(name, args) {
    if (typeof name !== 'string') return reject('a command name must be a string');
    let bytes = false;
    let text = '{}';
    if (args instanceof ArrayBuffer || isView(args)) {
      bytes = true;
    } else if (args !== undefined) {
      try {
        text = stringify(args);
      } catch (e) {
        return reject(String(e));
      }
      if (text === undefined) text = 'null';
    }
    let sent;
    try {
      sent = post({ kind: 'invoke', name: name, args: text, bytes: bytes, key: channelKey });
    } catch (e) {
      sent = reject(e);
    }
    return sent.then(
      (reply) => {
        if (reply === undefined) return unanswered;
        const r = parse(reply);
        if (r.ok) return r.value;
        throw r.error;
      },
      (e) => {
        if (e !== null && typeof e === 'object' && e.name === 'InvalidAccessError') return unanswered;
        throw e;
      },
    );
  }

  const listeners = new Map();
  let nextId = 1;

  function targetLabel(options) {
    if (!options || options.target === undefined || options.target === null) return null;
    if (typeof options.target === 'string') return options.target;
    return typeof options.target.label === 'string' ? options.target.label : null;
  }

  // Resolves with the function that ends the subscription. The handler is in place before the
  // request is posted, so an event sent while the answer is on its way is not lost; a refused
  // listen takes it out again.
  function listen(event, handler, options) {
    if (typeof event !== 'string') return reject('an event name must be a string');
    if (typeof handler !== 'function') return reject('an event handler must be a function');
    const target = targetLabel(options);
    const id = nextId++;
    listeners.set(id, { event: event, handler: handler, target: target });
    return invoke('plugin:event|listen', { event: event, target: target }).then(
      () =>
        function unlisten() {
          listeners.delete(id);
        },
      (e) => {
        listeners.delete(id);
        throw e;
      },
    );
  }

  function unlisten(event, id) {
    const l = listeners.get(id);
    if (l && l.event === event) listeners.delete(id);
    return PromiseCtor.resolve(null);
  }

  // Called by the native side: target is null for an event sent to every window.
  function dispatch(event, payloadText, target) {
    const payload = parse(payloadText);
    for (const [id, l] of Array.from(listeners)) {
      if (l.event !== event || !listeners.has(id)) continue;
      if (target !== null && l.target !== null && l.target !== target) continue;
      try {
        l.handler({ event: event, id: id, payload: payload });
      } catch (e) {
        console.error(e);
      }
    }
  }

  function store(path) {
    const call = (cmd, extra) => invoke('plugin:store|' + cmd, Object.assign({ path: path }, extra));
    return Object.freeze({
      path: path,
      get: (key) => call('get', { key: key }),
      set: (key, value) => call('set', { key: key, value: value === undefined ? null : value }),
      has: (key) => call('has', { key: key }),
      delete: (key) => call('delete', { key: key }),
      clear: () => call('clear'),
      reset: () => call('reset'),
      keys: () => call('keys'),
      values: () => call('values'),
      entries: () => call('entries'),
      length: () => call('length'),
      reload: () => call('reload'),
      save: () => call('save'),
    });
  }

  const api = Object.freeze({
    invoke: invoke,
    event: Object.freeze({ listen: listen, unlisten: unlisten }),
    window: Object.freeze({
      label: windowLabel,
      setTitle: (title) => invoke('plugin:window|set_title', { title: title }),
      close: () => invoke('plugin:window|close', {}),
      minimize: () => invoke('plugin:window|minimize', {}),
      toggleMaximize: () => invoke('plugin:window|toggle_maximize', {}),
    }),
    store: Object.freeze({
      load: (path) => invoke('plugin:store|load', { path: path }).then(() => store(path)),
      getStore: (path) =>
        invoke('plugin:store|get_store', { path: path }).then((p) => (p === null ? null : store(path))),
    }),
    dialog: Object.freeze({
      open: (options) => invoke('plugin:dialog|open', { options: options || {} }),
      save: (options) => invoke('plugin:dialog|save', { options: options || {} }),
    }),
    opener: Object.freeze({
      openUrl: (url) => invoke('plugin:opener|open_url', { url: url }),
    }),
    webview: Object.freeze({
      print: () => invoke('plugin:webview|print', {}),
    }),
    share: Object.freeze({
      shareText: (text) => invoke('plugin:share|share_text', { text: text }),
    }),
  });

  Object.defineProperty(window, '__OSTRANE__', { value: api, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, '__OSTRANE_DISPATCH__', {
    value: dispatch,
    enumerable: false,
    configurable: false,
    writable: false,
  });
})(__OSTRANE_LABEL__);
