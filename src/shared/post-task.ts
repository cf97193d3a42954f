// A task of its own, posted to this window. This web engine carries a MessageChannel's messages
// through another of its processes, so while the program starts a message posted to a port can
// wait a hundred milliseconds and more; one posted to the window itself stays in the page.
// React's scheduler posts its work through `setImmediate` where there is one and through a port
// otherwise: this module gives the page one, so it is imported before React.
// A tag no other window can know, so no message from elsewhere is taken for one of these.
const TAG = `ostrane:post-task:${Math.random().toString(36).slice(2)}`;
const queue: { id: number; run: () => void }[] = [];
let nextId = 1;

function onMessage(e: MessageEvent): void {
  if (e.data !== TAG) return;
  // The message is this module's alone: no other listener hears it.
  e.stopImmediatePropagation();
  queue.shift()?.run();
}

/** Runs `f` in a task of its own, after the tasks queued before it; answers an id for `cancelTask`. */
export function postTask(f: () => void): number {
  const id = nextId++;
  queue.push({ id, run: f });
  window.postMessage(TAG, '*');
  return id;
}

/** Keeps a posted task from running; its message still comes and runs nothing. */
export function cancelTask(id: number): void {
  const i = queue.findIndex((t) => t.id === id);
  if (i >= 0) queue[i] = { id, run: () => undefined };
}

type ImmediateHost = {
  setImmediate?: (f: (...args: unknown[]) => void, ...args: unknown[]) => unknown;
  clearImmediate?: (id: unknown) => void;
};

if (typeof window !== 'undefined') {
  window.addEventListener('message', onMessage);
  const host = globalThis as ImmediateHost;
  if (typeof host.setImmediate !== 'function') {
    host.setImmediate = (f, ...args) => postTask(() => f(...args));
    host.clearImmediate = (id) => {
      if (typeof id === 'number') cancelTask(id);
    };
  }
}
