// The band's data: each chapter's answer, its headings' cross-references and the chapter names,
// fetched in one round per band change, each chapter with its own answer ceiling.
import type { ChapterResult } from '../client/records';
import type { CrossRefView, ReaderSource } from './source';
import { chapterAt, type Spine } from './spine';
import { whenIdle } from './measure';
import { SOURCE_ANSWER_CEILING_MS } from './model';

export interface Slot {
  result: ChapterResult;
  timedOut?: boolean;
}

export interface BandDataState {
  readonly slots: ReadonlyMap<number, Slot>;
  readonly crossRefs: ReadonlyMap<number, Map<number, CrossRefView[]>>;
  readonly names: ReadonlyMap<number, string | null>;
}

const AHEAD_KEPT = 4;
const AHEAD_AFTER_MS = 100;

function messageOf(e: unknown): string {
  if (e !== null && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string') return (e as { message: string }).message;
  return String(e);
}

export class BandData {
  private state: BandDataState = { slots: new Map(), crossRefs: new Map(), names: new Map() };
  private listeners = new Set<() => void>();
  private band: readonly number[] = [];
  private round = 0;
  private timers: ReturnType<typeof setTimeout>[] = [];
  private askedNames = new Set<number>();
  private asking = new Set<number>();
  /** Answers read ahead for the chapters just outside the band, where the next far turn lands. */
  private ahead = new Map<number, ChapterResult>();
  private idle: (() => void) | null = null;

  constructor(private readonly source: ReaderSource) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  getSnapshot = (): BandDataState => this.state;

  private set(patch: Partial<BandDataState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of [...this.listeners]) l();
  }

  private put(seq: number, slot: Slot): void {
    this.set({ slots: new Map(this.state.slots).set(seq, slot) });
  }

  /** Keeps what the new band still holds and asks for the rest, with a fresh ceiling each. */
  sync(spine: Spine, band: readonly number[]): void {
    if (band === this.band) return;
    this.band = band;
    const round = ++this.round;
    this.idle?.();
    this.idle = null;
    for (const t of this.timers) clearTimeout(t);
    this.timers = [];
    const keep = new Set(band);
    const slots = new Map([...this.state.slots].filter(([s]) => keep.has(s)));
    const crossRefs = new Map([...this.state.crossRefs].filter(([s]) => keep.has(s)));
    if (slots.size !== this.state.slots.size || crossRefs.size !== this.state.crossRefs.size) this.set({ slots, crossRefs });
    const live = () => round === this.round;
    const early = band.filter((seq) => !this.state.slots.get(seq) && this.ahead.has(seq));
    if (early.length > 0) {
      const slots = new Map(this.state.slots);
      for (const seq of early) {
        const result = this.ahead.get(seq)!;
        this.ahead.delete(seq);
        slots.set(seq, { result });
        if (result.status === 'ok') this.readCrossRefs(seq, result);
      }
      this.set({ slots });
    }
    for (const seq of band) {
      const held = this.state.slots.get(seq);
      if (held && !held.timedOut) continue;
      const { book, chapter } = chapterAt(spine, seq);
      const label = `${book.refName} ${chapter}`;
      this.timers.push(
        setTimeout(() => {
          const now = this.state.slots.get(seq);
          if (!live() || (now && !now.timedOut)) return;
          this.put(seq, { result: { status: 'unreadable', value: { reason: `${label} did not load. The source never answered.` } }, timedOut: true });
        }, SOURCE_ANSWER_CEILING_MS),
      );
      if (this.asking.has(seq)) continue;
      this.asking.add(seq);
      const done = () => this.asking.delete(seq);
      this.source.chapter(book.number, chapter).then(
        (result) => {
          done();
          // A late answer still counts while the band holds the chapter: it replaces the ceiling's failure.
          if (!this.band.includes(seq)) return;
          this.put(seq, { result });
          if (result.status === 'ok') this.readCrossRefs(seq, result);
          if (this.round === round && this.complete(this.band)) this.readAheadLater(spine);
        },
        (e: unknown) => {
          done();
          if (!this.band.includes(seq)) return;
          this.put(seq, { result: { status: 'unreadable', value: { reason: `the source could not answer for ${label} — ${messageOf(e)}` } } });
        },
      );
    }
    this.readNames(spine, band);
    // A band made whole from answers already held reads on ahead as one that waited does.
    if (this.complete(band)) this.readAheadLater(spine);
  }

  private readCrossRefs(seq: number, result: ChapterResult & { status: 'ok' }): void {
    const read = this.source.crossRefs;
    if (!read) return;
    const heads = result.value.blocks.map((b, i) => [b, i] as const).filter(([b]) => b.kind === 'hdg');
    void Promise.all(
      heads.map(([b, i]) =>
        read(b.id).then(
          (refs): [number, CrossRefView[]] => [i, refs],
          (): [number, CrossRefView[]] => {
            console.error(`ostrane: cross-references for block ${b.id} could not be read`);
            return [i, []];
          },
        ),
      ),
    ).then((lists) => {
      if (!this.band.includes(seq) || this.state.slots.get(seq)?.result !== result) return;
      const map = new Map(lists.filter(([, refs]) => refs.length > 0));
      if (map.size > 0) this.set({ crossRefs: new Map(this.state.crossRefs).set(seq, map) });
    });
  }

  /** Chapter names for the band and its two neighbours. */
  private readNames(spine: Spine, band: readonly number[]): void {
    const name = this.source.chapterName;
    if (!name || band.length === 0) return;
    const lo = Math.max(0, band[0]! - 1);
    const hi = Math.min(spine.total - 1, band[band.length - 1]! + 1);
    for (const s of [...this.askedNames]) if (s < lo || s > hi) this.askedNames.delete(s);
    const kept = [...this.state.names].filter(([s]) => s >= lo && s <= hi);
    if (kept.length !== this.state.names.size) this.set({ names: new Map(kept) });
    for (let seq = lo; seq <= hi; seq++) {
      if (this.askedNames.has(seq)) continue;
      this.askedNames.add(seq);
      const { book, chapter } = chapterAt(spine, seq);
      name(book.number, chapter).then(
        (n) => {
          if (this.askedNames.has(seq)) this.set({ names: new Map(this.state.names).set(seq, n) });
        },
        () => this.askedNames.delete(seq),
      );
    }
  }

  /** Once the band has answered, and the page is idle, the chapters just outside it are read. */
  private readAheadLater(spine: Spine): void {
    if (this.idle) return;
    const band = this.band;
    const run = () => {
      this.idle = null;
      if (this.band !== band || band.length === 0) return;
      for (const seq of [band[band.length - 1]! + 1, band[0]! - 1]) {
        if (seq < 0 || seq >= spine.total || band.includes(seq) || this.ahead.has(seq) || this.asking.has(seq)) continue;
        const { book, chapter } = chapterAt(spine, seq);
        this.asking.add(seq);
        this.source.chapter(book.number, chapter).then(
          (result) => {
            this.asking.delete(seq);
            if (this.band.includes(seq)) {
              const held = this.state.slots.get(seq);
              if (!held || held.timedOut) this.put(seq, { result });
              if (result.status === 'ok') this.readCrossRefs(seq, result);
              return;
            }
            this.ahead.set(seq, result);
            for (const old of this.ahead.keys()) if (this.ahead.size > AHEAD_KEPT) this.ahead.delete(old);
          },
          () => this.asking.delete(seq),
        );
      }
    };
    this.idle = whenIdle(run, AHEAD_AFTER_MS);
  }

  /** A readable answer for the chapter is held, in the band or read ahead. */
  inHand(seq: number): boolean {
    const r = this.state.slots.get(seq)?.result ?? this.ahead.get(seq);
    return r?.status === 'ok';
  }

  /** Every chapter of the band has an answer, or its ceiling passed. */
  complete(band: readonly number[]): boolean {
    return band.length > 0 && band.every((s) => this.state.slots.has(s));
  }

  dispose(): void {
    this.idle?.();
    this.idle = null;
    this.round++;
    this.band = [];
    for (const t of this.timers) clearTimeout(t);
    this.timers = [];
  }
}
