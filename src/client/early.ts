// What the first render waits for, asked for together at the client's start instead of one
// after the other as each part mounts: the preferences, the books, the reading position and then
// the chapter it opens on. Each answer is held for the first ask of the same command with the
// same arguments, handed to it, and forgotten; every later ask goes to the engine. Only the
// position can change under a held answer, and writing it lets that answer go.
import type { Position, VerseId } from './records';

export type Settled<T> = { ok: true; value: T } | { ok: false; error: unknown };

/** A request begun early: its promise, and its outcome once it has one. */
export interface EarlyAnswer<T> {
  promise: Promise<T>;
  settled: Settled<T> | null;
}

export type Invoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

const held = new Map<string, EarlyAnswer<unknown>>();
let heldPrefs: EarlyAnswer<Record<string, unknown>> | null = null;
let started = false;
// The native side that was asked; held answers are never handed to a page talking to another.
let askedOf: unknown = null;

// Arguments are built here and by the callers with their keys in one order, so the text matches.
function keyOf(name: string, args?: Record<string, unknown>): string {
  return args === undefined ? name : `${name} ${JSON.stringify(args)}`;
}

function begin<T>(promise: Promise<T>): EarlyAnswer<T> {
  const answer: EarlyAnswer<T> = { promise, settled: null };
  promise.then(
    (value) => {
      answer.settled = { ok: true, value };
    },
    (error: unknown) => {
      answer.settled = { ok: false, error };
    },
  );
  return answer;
}

function hold(name: string, args: Record<string, unknown> | undefined, invoke: Invoke): Promise<unknown> {
  const answer = begin(invoke(name, args));
  held.set(keyOf(name, args), answer);
  return answer.promise;
}

/** The chapter a reader with this stored position opens on; the first chapter without one. */
export function openingChapter(position: Position | null | undefined): { book: number; chapter: number } {
  const v: VerseId | undefined = position?.verseId;
  if (typeof v !== 'number' || !Number.isSafeInteger(v) || v <= 0) return { book: 1, chapter: 1 };
  return { book: Math.floor(v / 1_000_000), chapter: Math.floor(v / 1_000) % 1_000 };
}

/** Starts the early requests once per page; the chapter is asked for when the position answers. */
export function startEarlyRequests(invoke: Invoke, loadPrefs: () => Promise<Record<string, unknown>>, owner: unknown): void {
  if (started) return;
  started = true;
  askedOf = owner;
  heldPrefs = begin(loadPrefs());
  hold('getBooks', undefined, invoke);
  // The content never changes, so a chapter held longer than planned is still the right answer.
  hold('getPosition', { scope: 'reader' }, invoke).then(
    (position) => {
      hold('getChapter', openingChapter(position as Position | null), invoke);
    },
    () => {
      hold('getChapter', openingChapter(null), invoke);
    },
  );
}

/** The held answer for this ask, handed over once; null when there is none. */
export function takeEarly(name: string, args: Record<string, unknown> | undefined, owner: unknown): Promise<unknown> | null {
  if (held.size === 0) return null;
  if (owner !== askedOf) {
    held.clear();
    return null;
  }
  const key = keyOf(name, args);
  const answer = held.get(key);
  if (answer === undefined) return null;
  held.delete(key);
  return answer.promise;
}

/** The preferences read begun at the start, handed to the one provider that asks first. */
export function takeEarlyPrefs(owner: unknown): EarlyAnswer<Record<string, unknown>> | null {
  const answer = heldPrefs;
  heldPrefs = null;
  return owner === askedOf ? answer : null;
}

/** A write makes the held answer it changes stale: it is let go. */
export function forgetEarlyFor(name: string): void {
  if (name === 'setPosition') held.delete(keyOf('getPosition', { scope: 'reader' }));
}

/** Test seam: forgets every held answer and lets the requests start again. */
export function resetEarlyForTests(): void {
  held.clear();
  heldPrefs = null;
  started = false;
  askedOf = null;
}
