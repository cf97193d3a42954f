// Landing and keeping the text still, outside React. Once per frame the keeper reads the page
// (every rectangle, offset and size it needs), decides one scroll offset, and only then writes.
// Offsets are kept in content coordinates, which a scroll does not change, so nothing is read
// again after the write.
import type { VerseId } from '../client/records';
import type { SpanPaint } from '../shared/seams';
import type { BandData } from './band-data';
import { verseIdsOf } from './chapter-model';
import { type Anchor, type Frame, firstRun, partial, readAnchor, runBoxes, scrollTargetFor, verseRect } from './column';
import { readPlaces, scrollTopForLine, wholeStep } from './geometry';
import { afterFrames, measured, unmeasured } from './measure';
import type { ReaderModel } from './model';
import { LANDING_WASH_MS, paintSpans, washVerse } from './paint';
import { chapterAt, extendBand, extensionAhead, extensionFor, fillBand, seqOfVerse, type Place } from './spine';

const WRITTEN_FROM_MS = 500;
const KEEP_TRIES = 12;
const SAY_EVERY_MS = 150;
const SETTLE_MS = 500;
const FIRST_POSITION_FRAMES = 60;

/** The mark left each time the band grows by a chapter, for the bench's band-extension figure. */
export const BAND_GROWN_MARK = 'ostrane:band-grown';

function markGrowth(): void {
  performance.clearMarks(BAND_GROWN_MARK);
  performance.mark(BAND_GROWN_MARK);
}

export interface ChapterProgressView {
  reference: string;
  verse: number;
  verses: number;
}

export interface KeeperHost {
  box: () => HTMLElement | null;
  column: () => HTMLElement | null;
  /** The spacer at the column's top that takes what a whole-pixel scroll cannot. */
  spacer: () => HTMLElement | null;
  /** The room after the column that lets a landing stand where it should while chapters are still to come below. */
  runway: () => HTMLElement | null;
  /** The bars or Focus leave no top inset. */
  insetless: () => boolean;
  progress: (view: ChapterProgressView | null) => void;
}

interface Kept {
  verseId: VerseId;
  gap: number;
  tries: number;
}

/** A landing as measured: the offset it writes and what it records. */
interface Landed {
  offset: number;
  verseId: VerseId;
  end: VerseId | null;
  gap: number;
  wash: boolean;
  place: number;
  spans: readonly SpanPaint[] | null;
}

export class Keeper {
  private kept: Kept | null = null;
  private landedAt: { offset: number; position: Place } | null = null;
  private writtenFrom: { offset: number; at: number }[] = [];
  private anchor: Anchor | null = null;
  private spacer = 0;
  private runway = 0;
  private lastOffset = 0;
  private seenRebase = 0;
  private seed = false;
  private seeding = false;
  private filledFor = -1;
  private growing = false;
  private ahead: (() => void) | null = null;
  private scrolled = false;
  private focusTop: number | null = null;
  private firstFrames = -1;
  private published: { verseId: VerseId; shown: VerseId | null; at: number } | null = null;
  private wash: (() => void) | null = null;
  /** The range the landing wash stands over, and when it ends. */
  private washing: { from: VerseId; to: VerseId; until: number } | null = null;
  private settle: ReturnType<typeof setTimeout> | null = null;
  private later: ReturnType<typeof setTimeout>[] = [];

  constructor(
    private readonly model: ReaderModel,
    private readonly data: BandData,
    private readonly host: KeeperHost,
  ) {}

  /** Asks for a pass in the next frame's measure phase. */
  schedule = (): void => measured(this.pass);

  /** A scroll happened: the next pass reads the position. */
  onScroll = (): void => {
    this.scrolled = true;
    this.schedule();
  };

  /** The reader took the text (a key, a press, the wheel): a kept landing ends. */
  letGo = (): void => {
    this.kept = null;
    this.writtenFrom = [];
  };
  /** The reader moved the text by hand: the landing no longer stands. */
  dropLanding = (): void => {
    this.landedAt = null;
    this.kept = null;
  };

  /** The box's top before a commit that moves it (Focus on or off). */
  noteBoxTop(top: number | null): void {
    this.focusTop = top;
  }

  /** The first chapter has painted: publish the first position within a few frames. */
  firstChapter(): void {
    if (this.firstFrames < 0) this.firstFrames = 0;
    this.schedule();
  }

  dispose(): void {
    unmeasured(this.pass);
    this.ahead?.();
    this.ahead = null;
    if (this.settle) clearTimeout(this.settle);
    for (const t of this.later) clearTimeout(t);
    this.wash?.();
  }

  private defer(f: () => void): void {
    // After this frame has painted, and outside the measure phase, so the commit it causes is
    // measured in a frame of its own.
    this.later.push(setTimeout(f, 0));
  }

  private readFrame(): Frame | null {
    const box = this.host.box();
    const col = this.host.column();
    if (!box || !col) return null;
    const b = box.getBoundingClientRect();
    const scrollTop = box.scrollTop;
    const height = box.clientHeight;
    const style = getComputedStyle(box);
    let inset = 0;
    if (!this.host.insetless()) {
      const pad = Number.parseFloat(style.paddingTop);
      inset = Number.isFinite(pad) ? pad : 0;
    }
    // The band's own height, the runway left out: where the runway begins, and the box's padding after it.
    const runway = this.host.runway();
    const after = Number.parseFloat(style.paddingBottom);
    const content = runway ? runway.getBoundingClientRect().top - b.top + scrollTop + (Number.isFinite(after) ? after : 0) : box.scrollHeight;
    const scrollHeight = Math.max(height, Math.min(box.scrollHeight, content));
    const f: Frame = {
      box,
      col,
      top: b.top,
      scrollTop,
      height,
      scrollHeight,
      content,
      // While chapters can still come below, an offset past the band's end gets its room from the runway.
      max: this.roomBelow() ? Number.MAX_SAFE_INTEGER : Math.max(0, scrollHeight - height),
      inset,
      shift: 0,
      ct: (r) => r.top - b.top + scrollTop + f.shift,
    };
    return f;
  }

  private clamp(f: Frame, offset: number): number {
    return Math.min(Math.max(0, offset), f.max);
  }

  /** Whether the canon goes on after the band: a chapter that came alone has the rest of its band to come. */
  private roomBelow(): boolean {
    const { spine, band } = this.model.getState();
    return spine !== null && band.length > 0 && band[band.length - 1]! < spine.total - 1;
  }

  private pass = (): void => {
    const f = this.readFrame();
    if (!f) return;
    const { model, data } = this;
    const state = model.getState();
    const scrolled = this.scrolled;
    this.scrolled = false;
    let offset = f.scrollTop;

    // A scroll the keeper did not write, while a landing stands, is the reader's own.
    if (scrolled && this.landedAt && Math.abs(offset - this.landedAt.offset) >= 1) {
      const now = performance.now();
      const wrote = this.writtenFrom.some((w) => now - w.at < WRITTEN_FROM_MS && Math.abs(w.offset - offset) < 1);
      if (!this.kept || !(this.seeding || wrote)) this.dropLanding();
    }

    if (this.seenRebase !== state.rebased) {
      // The band was rebuilt around its target: start again from the top.
      this.seenRebase = state.rebased;
      this.anchor = null;
      this.landedAt = null;
      this.kept = null;
      this.lastOffset = 0;
      offset = 0;
    } else if (this.anchor) {
      // Something was inserted, removed or grew above the anchor: move with it.
      const el = this.anchor.el;
      if (el.isConnected) {
        const delta = f.ct(el.getBoundingClientRect()) - this.anchor.top;
        if (Math.abs(delta) >= 1 / 128) {
          // The scroll moves in whole pixels; the spacer above takes the fraction.
          const whole = wholeStep(delta, this.spacer);
          f.shift = whole.spacer - this.spacer;
          this.spacer = whole.spacer;
          offset = this.clamp(f, Math.max(offset, this.lastOffset) + whole.step);
          this.lastOffset = offset;
          if (this.landedAt) this.landedAt.offset = offset;
        }
      }
    }
    if (this.focusTop !== null) {
      const delta = f.top - this.focusTop;
      this.focusTop = null;
      if (delta !== 0) offset = this.clamp(f, offset + delta);
      this.letGo();
    }

    // A kept landing holds its verse at the gap it landed with.
    const kept = this.kept;
    if (kept) {
      const run = firstRun(f.col, kept.verseId);
      if (!run) this.kept = null;
      else {
        const target = this.clamp(f, f.ct(run.getBoundingClientRect()) - kept.gap);
        if (Math.abs(target - offset) >= 1) {
          kept.tries += 1;
          if (kept.tries > KEEP_TRIES) this.kept = null;
          else {
            offset = target;
            if (this.landedAt) this.landedAt.offset = offset;
          }
        }
      }
    }

    const landing = model.pending ? this.measureLanding(f, offset) : null;
    if (landing) offset = landing.offset;

    const anchor = readAnchor(f, offset);
    const readPosition = (scrolled || this.firstFrames >= 0) && !this.landedAt;
    const runs = readPosition ? runBoxes(f, offset) : [];
    const band = state.band;
    const complete = data.complete(band);

    // Writes, and decisions that need no further reads.
    if (f.shift !== 0) this.host.spacer()?.style.setProperty('--qw-nudge', `${this.spacer}px`);
    // Only as much runway as the offset needs, so it goes as the chapters below come in and as the
    // reader moves up, and never takes from under the text on the screen. Before the scroll is
    // written, so the offset is not cut short.
    const runway = this.roomBelow() ? Math.max(0, Math.ceil(offset + f.height - f.content)) : 0;
    if (runway !== this.runway) {
      this.runway = runway;
      this.host.runway()?.style.setProperty('--qw-runway', `${runway}px`);
    }
    if (Math.abs(offset - f.scrollTop) >= 0.5) {
      this.wrote(f.scrollTop);
      f.box.scrollTop = offset;
    }
    this.anchor = anchor;
    if (landing) this.finishLanding(f, landing);

    if (this.landedAt && Math.abs(offset - this.landedAt.offset) < 1) {
      if (this.firstFrames >= 0) {
        this.firstFrames = -1;
        this.say(this.landedAt.position, this.landedAt.position.verseId);
      } else if (scrolled) this.host.progress(this.progressOf(this.landedAt.position));
    } else if (readPosition) {
      const { position, topVerse } = readPlaces(runs, offset, f.height, f.inset);
      if (position) {
        if (this.firstFrames >= 0) {
          this.firstFrames = -1;
          model.notePosition(position, topVerse);
          this.say(position, topVerse);
        } else {
          model.notePosition(position, topVerse);
          this.host.progress(this.progressOf(position));
          const last = this.published;
          if ((!last || last.verseId !== position.verseId || last.shown !== topVerse) && (!last || performance.now() - last.at >= SAY_EVERY_MS)) this.say(position, topVerse);
        }
      } else if (this.firstFrames >= 0 && ++this.firstFrames < FIRST_POSITION_FRAMES) this.schedule();
      else this.firstFrames = -1;
    }

    if (complete) this.grow(f, offset, band, scrolled ? offset - this.lastOffset : 0);
    if (scrolled) {
      this.lastOffset = offset;
      this.settleLater();
    }
  };

  private wrote(from: number): void {
    const now = performance.now();
    this.writtenFrom = [...this.writtenFrom.filter((w) => now - w.at < WRITTEN_FROM_MS), { offset: from, at: now }].slice(-4);
  }

  /** Where the pending jump lands, read in this frame; null while its chapter is still coming. */
  private measureLanding(f: Frame, offset: number): Landed | null {
    const { model, data } = this;
    const pending = model.pending!;
    const spine = model.spine;
    if (!spine) return null;
    const run = firstRun(f.col, pending.verseId);
    // Search hits are painted where the jump lands, all at once: over the whole chapter.
    if (run && pending.spans && pending.spans.length > 0 && partial(run)) return null;
    if (run) {
      model.pending = null;
      const chapterEl = run.closest('.qw-chapter');
      const isFirstInChapter = chapterEl?.querySelector('.qw-v') === run;
      let target = offset;
      if (f.col.querySelector('.qw-v') === run && pending.offset === undefined && offset === 0) {
        // the chapter opens the band; stay at the top
      } else if (pending.offset === 0 && isFirstInChapter && chapterEl) {
        const slot = chapterEl.closest('.qw-slot');
        const opening = slot?.previousElementSibling?.matches('.qw-book') ? slot.previousElementSibling : null;
        target = f.ct((opening ?? chapterEl).getBoundingClientRect()) - f.inset;
      } else if (pending.offset !== undefined) {
        const r = verseRect(f.col, pending.verseId) ?? run.getBoundingClientRect();
        target = scrollTopForLine(f.ct(r) + pending.offset * r.height, f.height);
      } else {
        target = scrollTopForLine(f.ct(scrollTargetFor(run).getBoundingClientRect()), f.height);
      }
      const landed = this.clamp(f, Math.round(target));
      return { offset: landed, verseId: pending.verseId, end: pending.end, gap: f.ct(run.getBoundingClientRect()) - landed, wash: pending.wash, place: pending.offset ?? 0, spans: pending.spans };
    }
    let seq: number;
    try {
      seq = seqOfVerse(spine, pending.verseId);
    } catch {
      model.pending = null;
      return null;
    }
    const slot = data.getSnapshot().slots.get(seq);
    if (!slot || slot.timedOut) return null;
    // A long chapter still being laid out may hold the verse in a part yet to come.
    if (f.col.querySelector(`.qw-slot[data-seq="${seq}"] .qw-chapter[data-partial]`) !== null) return null;
    model.pending = null;
    // A verse this translation leaves out: land on the one before it.
    let lower: HTMLElement | null = null;
    for (const r of Array.from(f.col.querySelectorAll<HTMLElement>('.qw-v'))) if (Number(r.getAttribute('data-v')) < pending.verseId) lower = r;
    if (!lower) return null;
    const v = Number(lower.getAttribute('data-v'));
    const lr = verseRect(f.col, v) ?? lower.getBoundingClientRect();
    const landed = this.clamp(f, Math.round(scrollTopForLine(f.ct(lr), f.height)));
    const head = firstRun(f.col, v)!;
    return { offset: landed, verseId: v, end: null, gap: f.ct(head.getBoundingClientRect()) - landed, wash: pending.wash, place: 0, spans: pending.spans };
  }

  private finishLanding(f: Frame, l: Landed): void {
    const position = { verseId: l.verseId, offset: l.place };
    this.kept = { verseId: l.verseId, gap: l.gap, tries: 0 };
    this.landedAt = { offset: l.offset, position };
    this.seed = true;
    this.seeding = true;
    this.lastOffset = l.offset;
    this.firstFrames = -1;
    this.wash?.();
    this.wash = l.wash ? washVerse(f.col, l.verseId, l.end ?? l.verseId) : null;
    this.washing = l.wash ? { from: l.verseId, to: l.end ?? l.verseId, until: performance.now() + LANDING_WASH_MS } : null;
    // The search hits of the jump, painted over the text it landed on.
    if (l.spans) paintSpans(f.col, l.spans);
    // The model holds the landed verse at once: the cursor starts there and a second turn goes on
    // from it. The frame hears of it after this frame has painted the landed text, so the bars it
    // draws again are not drawn in the frame that turns the page.
    this.published = { verseId: l.verseId, shown: l.verseId, at: performance.now() };
    this.model.holdLanding(position);
    this.defer(() => {
      if (this.model.position !== position || !this.model.isLive) return;
      this.host.progress(this.progressOf(position));
      this.model.recordLanding(position);
    });
  }

  /** With every chapter of the band answered: the first growth after a landing, or one step towards the reader. */
  private grow(f: Frame, offset: number, band: readonly number[], direction: number): void {
    const { model } = this;
    const spine = model.spine;
    // One growth at a time: passes before it is committed see the old band.
    if (!spine || this.growing) return;
    const grow = (next: readonly number[]) => {
      if (next === band) return false;
      this.growing = true;
      this.defer(() => {
        this.growing = false;
        if (model.band !== band) return;
        markGrowth();
        model.setBand(next);
      });
      return true;
    };
    const state = model.getState();
    if (band.length === 1 && this.filledFor !== state.rebased) {
      // The lone chapter has painted: the rest of the band below it.
      this.filledFor = state.rebased;
      if (grow(fillBand(spine, band))) return;
    }
    if (this.seed) {
      // After a landing near the top, the chapter above joins once the band has answered.
      this.seed = false;
      if (offset < f.height && band[0]! > 0 && grow(extendBand(spine, band, -1))) return;
    } else this.seeding = false;
    if (direction === 0) {
      this.growAhead(band);
      return;
    }
    // A reader scrolling is not standing still.
    this.ahead?.();
    this.ahead = null;
    const towards = extensionFor(spine, band, { offset, viewport: f.height, height: f.scrollHeight, direction });
    if (towards !== 0) grow(extendBand(spine, band, towards));
  }

  /**
   * A reader who turns on by chapter lands on chapters the band already holds: once the landed
   * text has been drawn and has stood still for a frame more, one chapter at a time, the band
   * grows below the chapter read. A turn or a scroll before then puts it off, so its work never
   * falls between a key and the frame that shows the chapter it turns to.
   */
  private growAhead(band: readonly number[]): void {
    const { model } = this;
    this.ahead?.();
    this.ahead = null;
    if (this.growing || model.pending || !model.position) return;
    const towards = () => {
      const spine = model.spine;
      const p = model.position;
      if (!spine || !p || model.pending || model.band !== band) return 0;
      try {
        return extensionAhead(spine, band, seqOfVerse(spine, p.verseId));
      } catch {
        return 0;
      }
    };
    if (towards() === 0) return;
    this.ahead = afterFrames(() => {
      this.ahead = null;
      // Asked again: the reader may have turned on inside the band meanwhile.
      const t = towards();
      if (t === 0 || !model.isLive || !model.spine) return;
      markGrowth();
      model.setBand(extendBand(model.spine, band, t));
    });
  }

  private settleLater(): void {
    if (this.settle) clearTimeout(this.settle);
    this.settle = setTimeout(() => {
      const p = this.model.position;
      if (!p || !this.model.isLive) return;
      this.say(p, this.model.shown);
      this.model.source.setPosition?.('reader', p.verseId).catch(() => console.error('ostrane: the reading position could not be saved'));
    }, SETTLE_MS);
  }

  private say(p: Place, shown: VerseId | null): void {
    this.published = { verseId: p.verseId, shown, at: performance.now() };
    this.host.progress(this.progressOf(p));
    this.model.shown = shown;
    this.model.publish(p);
  }

  progressOf(p: Place | null): ChapterProgressView | null {
    const sp = this.model.spine;
    if (!p || !sp) return null;
    let seq: number;
    try {
      seq = seqOfVerse(sp, p.verseId);
    } catch {
      return null;
    }
    const slot = this.data.getSnapshot().slots.get(seq);
    if (!slot || slot.result.status !== 'ok') return null;
    const ids = verseIdsOf(slot.result.value);
    const i = ids.indexOf(p.verseId);
    if (i < 0) return null;
    const { book, chapter } = chapterAt(sp, seq);
    return { reference: `${book.refName} ${chapter}`, verse: i + p.offset, verses: ids.length };
  }

  // Direct operations of the controller, each reading before it writes.
  page(direction: -1 | 1): void {
    const box = this.host.box();
    const col = this.host.column();
    if (!box) return;
    const lh = col ? Number.parseFloat(getComputedStyle(col).lineHeight) : Number.NaN;
    const step = direction * Math.max(0, box.clientHeight - (Number.isFinite(lh) ? lh : 24));
    this.letGo();
    box.scrollTop += step;
  }

  /** Holds the first verse whose first line begins below the top inset through the next change of size. */
  holdPlace(): void {
    const f = this.readFrame();
    if (!f) return;
    const seen = new Set<string>();
    for (const r of Array.from(f.col.querySelectorAll<HTMLElement>('.qw-v'))) {
      if (!r.textContent) continue;
      // Only a verse's first line counts: one that began above the inset is not held by its later lines.
      const id = r.getAttribute('data-v') ?? '';
      if (seen.has(id)) continue;
      seen.add(id);
      const top = f.ct(r.getBoundingClientRect()) - f.scrollTop;
      if (top < f.inset) continue;
      const v = Number(id);
      this.kept = { verseId: v, gap: f.ct(firstRun(f.col, v)!.getBoundingClientRect()) - f.scrollTop, tries: 0 };
      this.landedAt = { offset: f.scrollTop, position: this.model.position ?? { verseId: v, offset: 0 } };
      return;
    }
  }

  /**
   * A change of size: keep what is held in the next frame's measure phase. Not at once: this is
   * called while the engine delivers sizes, and what a pass publishes renders the frame at once,
   * resizing what is observed within the same delivery.
   */
  resized(): void {
    this.schedule();
  }

  /** More of a long chapter was laid out: a landing wash that still stands covers its verses too. */
  laidOut(): void {
    const w = this.washing;
    const col = this.host.column();
    const left = w ? w.until - performance.now() : 0;
    if (!w || !col || left <= 0) return;
    this.wash?.();
    this.wash = washVerse(col, w.from, w.to, left);
  }

  offscreen(verseId: VerseId): boolean {
    const box = this.host.box();
    const col = this.host.column();
    if (!col || !box) return false;
    const r = verseRect(col, verseId);
    const b = box.getBoundingClientRect();
    return r !== null && (r.top < b.top || r.bottom > b.bottom);
  }
}

