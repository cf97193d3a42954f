import { afterEach, describe, expect, it, vi } from 'vitest';
import { fixtures } from '../../tests/support/chapters';
import { ReaderModel, type ReaderView } from './model';
import { toReaderBook, type ReaderSource } from './source';
import { seqOfVerse } from './spine';

const books = fixtures.books.map(toReaderBook);
const JOHN_3 = 43003001;

function sourceWith(extra: Partial<ReaderSource> = {}): ReaderSource {
  return { books: () => Promise.resolve(books), chapter: () => new Promise(() => {}), ...extra };
}

/** A model opened over the fixture books, with a view that lands every jump at once. */
async function opened(extra: Partial<ReaderSource> = {}, order: number[] = [], inHand: (seq: number) => boolean = () => false) {
  const model = new ReaderModel(sourceWith(extra));
  const landed: number[] = [];
  const view: ReaderView = {
    land: () => {
      const p = model.pending;
      if (!p) return;
      model.pending = null;
      landed.push(p.verseId);
      model.recordLanding({ verseId: p.verseId, offset: 0 });
    },
    verseOrder: () => order,
    offscreen: () => false,
    page: vi.fn(),
    holdPlace: vi.fn(),
    paintSpans: vi.fn(),
    inHand,
  };
  model.view = view;
  model.open(null);
  await vi.waitFor(() => expect(model.spine).not.toBeNull());
  return { model, view, landed };
}

afterEach(() => vi.useRealTimers());

describe('the reader model', () => {
  it('publishes one snapshot that changes only with the verse, its reference or the history depth', async () => {
    const { model } = await opened();
    const seen: unknown[] = [];
    model.subscribe(() => seen.push(model.getSnapshot()));
    model.recordLanding({ verseId: JOHN_3, offset: 0 });
    const first = model.getSnapshot();
    model.recordLanding({ verseId: JOHN_3, offset: 0.5 });
    expect(model.getSnapshot()).toBe(first);
    expect(first).toEqual({ verse: JOHN_3, referenceText: 'John 3:1', historyDepth: 0 });
    model.jumpTo(43003016);
    expect(model.getSnapshot()).toMatchObject({ historyDepth: 1 });
    model.back();
    expect(model.getSnapshot()).toMatchObject({ historyDepth: 0 });
    expect(seen.filter((s, i) => s !== seen[i - 1]).length).toBeGreaterThanOrEqual(3);
  });

  it.each<[string, Parameters<ReaderModel['jumpTo']>[1], { wash: boolean; end: number | null; spans: number; depth: number }]>([
    ['washes and pushes by default', {}, { wash: true, end: null, spans: 0, depth: 1 }],
    ['carries a range and its spans', { end: 43003018, spans: [{ verseId: 43003016, span: { startOffset: 0, endOffset: 3 } }] }, { wash: true, end: 43003018, spans: 1, depth: 1 }],
    ['can leave the history and the wash alone', { push: false, wash: false }, { wash: false, end: null, spans: 0, depth: 0 }],
  ])('a jump %s', async (_, options, want) => {
    const { model } = await opened();
    model.recordLanding({ verseId: JOHN_3, offset: 0 });
    model.view = null;
    model.jumpTo(43003016, options);
    const p = model.pending!;
    expect({ wash: p.wash, end: p.end, spans: p.spans?.length ?? 0, depth: model.getSnapshot().historyDepth }).toEqual(want);
  });

  it.each<[string, number, boolean, (b: number) => number[]]>([
    ['the chapter after the band, read ahead, joins the band', 1, true, (b) => [b, b + 1, b + 2, b + 3]],
    ['the chapter before the band, read ahead, joins the band', -1, true, (b) => [b - 1, b, b + 1, b + 2]],
    ['the chapter after the band, not in hand, stands alone', 1, false, (b) => [b + 3]],
  ])('a turn past the edge: %s', async (_, direction, held, band) => {
    const asked: number[] = [];
    const { model } = await opened({}, [], (seq) => {
      asked.push(seq);
      return held;
    });
    const b = seqOfVerse(model.spine!, JOHN_3);
    model.setBand([b, b + 1, b + 2]);
    model.recordLanding({ verseId: direction > 0 ? 43005001 : JOHN_3, offset: 0 });
    const rebased = model.getState().rebased;
    model.step('chapter', direction as -1 | 1);
    expect(asked).toEqual([direction > 0 ? b + 3 : b - 1]);
    expect(model.band).toEqual(band(b));
    // Only a band rebuilt around its target starts the view again from the top.
    expect(model.getState().rebased).toBe(held ? rebased : rebased + 1);
    expect(model.pending?.verseId).toBe(direction > 0 ? 43006001 : 43002001);
  });

  it('opens an empty book list with an empty band', async () => {
    const model = new ReaderModel(sourceWith({ books: () => Promise.resolve([]) }));
    model.open(null);
    await vi.waitFor(() => expect(model.spine).not.toBeNull());
    expect(model.band).toEqual([]);
  });

  it('holds a jump made before the book list answered and lands it after', async () => {
    let answer!: (b: typeof books) => void;
    const model = new ReaderModel(sourceWith({ books: () => new Promise((r) => (answer = r)) }));
    model.open(null);
    model.jumpTo(43003016);
    expect(model.pending).toBeNull();
    answer(books);
    await vi.waitFor(() => expect(model.pending?.verseId).toBe(43003016));
    expect(model.band[0]).toBe(seqOfVerse(model.spine!, 43003016));
  });

  it('starts the verse cursor at the verse landed on, not at the top of the chapter', async () => {
    const order = [43003001, 43003002, 43003016, 43003017];
    const { model } = await opened({}, order);
    model.jumpTo(43003016);
    model.view!.land();
    // A read of the box while the landing settles names the chapter's first verse.
    model.position = { verseId: 43003001, offset: 0 };
    model.step('verse', 1);
    expect(model.cursor).toEqual({ anchor: 43003016, focus: 43003016 });
  });

  it('names a reference it cannot place and clears the error at the next good jump', async () => {
    const { model } = await opened();
    model.jumpTo(99001001);
    expect(model.getState().positionError).toMatch(/no book 99/);
    model.jumpTo(JOHN_3);
    expect(model.getState().positionError).toBeNull();
  });

  it('says the book list failed after its ceiling, and ignores a later answer', async () => {
    vi.useFakeTimers();
    let answer!: (b: typeof books) => void;
    const model = new ReaderModel(sourceWith({ books: () => new Promise((r) => (answer = r)) }));
    model.open(null);
    vi.advanceTimersByTime(250);
    expect(model.getState().waited).toBe(true);
    vi.advanceTimersByTime(10_000);
    expect(model.getState().openError).toBe('The book list did not load. The source never answered.');
    answer(books);
    await vi.runAllTimersAsync();
    expect(model.spine).toBeNull();
  });

  it.each<[string, number]>([
    ['a quick book list', 0],
    ['a slow book list', 400],
  ])('after %s, says it is preparing 250 ms into each band that has not painted, not at once', async (_, booksAfter) => {
    vi.useFakeTimers();
    const model = new ReaderModel(sourceWith({ books: () => new Promise((r) => setTimeout(() => r(books), booksAfter)) }));
    model.open(null);
    await vi.advanceTimersByTimeAsync(booksAfter);
    expect(model.spine).not.toBeNull();
    await vi.advanceTimersByTimeAsync(250);
    expect(model.getState().waited).toBe(true);
    model.jumpTo(43003016);
    expect(model.getState().waited).toBe(false);
    await vi.advanceTimersByTimeAsync(249);
    expect(model.getState().waited).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(model.getState().waited).toBe(true);
  });

  it('lands a typed range on its first verse and carries the range', async () => {
    const { model } = await opened({ resolveRange: async () => ({ start: 40006005, end: 40006013 }) });
    await model.controller.goTo!('Mt 6:5-13');
    expect(model.pending).toMatchObject({ verseId: 40006005, end: 40006013 });
  });
});
