// The frame's measure phase: work asked for during a frame runs once, in the next animation
// frame, where the layout is fresh and nothing has been written yet; each piece reads first and
// writes after.
const asked = new Set<() => void>();
const writes = new Set<() => void>();
let frame = 0;

function flush(): void {
  frame = 0;
  const now = [...asked];
  asked.clear();
  for (const f of now) f();
  const then = [...writes];
  writes.clear();
  for (const f of then) f();
}

function ask(): void {
  if (frame === 0) frame = requestAnimationFrame(flush);
}

/** Runs `f` once in the next frame's measure phase, however often it is asked for before then. */
export function measured(f: () => void): void {
  asked.add(f);
  ask();
}

/** Forgets work asked for by something that is going away. */
export function unmeasured(f: () => void): void {
  asked.delete(f);
  writes.delete(f);
}

/**
 * Runs `f` once in the next frame after its measure phase, for work that only writes: what it
 * changes is laid out and drawn in that same frame, and nothing reads the page after it.
 */
export function afterMeasure(f: () => void): void {
  writes.add(f);
  ask();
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

/**
 * One turn a frame among waiting work, lowest key first: each turn runs in a frame's write phase
 * (after its measure phase), and whatever still waits goes on in the frames after.
 */
export class FrameTurns {
  private waiting = new Map<number, () => void>();
  private asked = false;
  private heldFor: unknown = null;

  /**
   * `holder` names what the turns give way to (a landing pending, or the last one landed), or
   * null: each new holder puts the turns off by one frame, so the frame that lands carries no
   * other work, and never longer, so a landing that waits for the work is not kept waiting.
   */
  constructor(private readonly holder: () => unknown = () => null) {}

  /** Asks a turn for `key`, replacing what it asked before; answers a withdrawal. */
  ask(key: number, f: () => void): () => void {
    this.waiting.set(key, f);
    this.next();
    return () => {
      if (this.waiting.get(key) !== f) return;
      this.waiting.delete(key);
      if (this.waiting.size === 0) this.stop();
    };
  }

  /** Whether any work waits for a turn. */
  get busy(): boolean {
    return this.waiting.size > 0;
  }

  stop(): void {
    unmeasured(this.turn);
    this.asked = false;
  }

  private next(): void {
    if (this.asked) return;
    this.asked = true;
    afterMeasure(this.turn);
  }

  private turn = (): void => {
    this.asked = false;
    const holder = this.holder();
    if (holder !== null && holder !== this.heldFor) {
      this.heldFor = holder;
      this.next();
      return;
    }
    let low = Infinity;
    for (const k of this.waiting.keys()) low = Math.min(low, k);
    const f = this.waiting.get(low);
    this.waiting.delete(low);
    f?.();
    if (this.waiting.size > 0) this.next();
  };
}
