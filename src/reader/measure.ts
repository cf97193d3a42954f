// The frame's measure phase: work asked for during a frame runs once, in the next animation
// frame, where the layout is fresh and nothing has been written yet; each piece reads first and
// writes after.
const asked = new Set<() => void>();
let frame = 0;

function flush(): void {
  frame = 0;
  const now = [...asked];
  asked.clear();
  for (const f of now) f();
}

/** Runs `f` once in the next frame's measure phase, however often it is asked for before then. */
export function measured(f: () => void): void {
  asked.add(f);
  if (frame === 0) frame = requestAnimationFrame(flush);
}

/** Forgets work asked for by something that is going away. */
export function unmeasured(f: () => void): void {
  asked.delete(f);
}

type IdleWindow = { requestIdleCallback?: (f: () => void, o?: { timeout: number }) => number; cancelIdleCallback?: (id: number) => void };

/** Runs `f` when the page is idle (or after `fallbackMs` where it cannot tell); answers a cancel. */
export function whenIdle(f: () => void, fallbackMs: number): () => void {
  const w = globalThis as IdleWindow;
  if (typeof w.requestIdleCallback === 'function' && typeof w.cancelIdleCallback === 'function') {
    const id = w.requestIdleCallback(f, { timeout: 1000 });
    return () => w.cancelIdleCallback!(id);
  }
  const t = setTimeout(f, fallbackMs);
  return () => clearTimeout(t);
}

/**
 * Runs `f` in a task of its own once `frames` more frames have begun, so what it changes comes
 * after the frames already asked for have been drawn; answers a cancel.
 */
export function afterFrames(f: () => void, frames = 2): () => void {
  let left = frames;
  let id = 0;
  let t: ReturnType<typeof setTimeout> | null = null;
  const step = () => {
    if (--left > 0) id = requestAnimationFrame(step);
    else t = setTimeout(f, 0);
  };
  id = requestAnimationFrame(step);
  return () => {
    cancelAnimationFrame(id);
    if (t !== null) clearTimeout(t);
  };
}
