import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(cleanup);
import { fixtures } from '../../tests/support/chapters';
import type { BookSummary } from '../client/records';
import { DEFAULT_PREFS } from '../shared/prefs';
import { BookPicker, typedPath } from './BookPicker';
import { ancestorsOf, buildTree, currentEntry } from './outline';
import { RailPane } from './RailPane';
import { ChapterProgress, ReaderScreen, type ProgressHandle, type ReaderScreenProps } from './ReaderScreen';
import type { ChapterProgressView } from './ReaderSurface';
import type { OutlineEntryView, ReaderSource } from './source';
import { toReaderBook } from './source';

const entry = (id: number, level: number, start: number | null, end: number | null): OutlineEntryView => ({
  id,
  level,
  marker: `${id}.`,
  title: `T${id}`,
  rangeText: '',
  startVerseId: start,
  endVerseId: end,
});

describe('the outline tree', () => {
  const list = [entry(1, 1, 100, 200), entry(2, 2, 100, 150), entry(3, 3, 120, 130), entry(4, 2, 151, null), entry(5, 1, null, null), entry(6, 3, 300, 400), entry(7, 2, 301, 310)];
  it('parents each entry to the nearest earlier shallower one, for any list', () => {
    const shape = (ns: ReturnType<typeof buildTree>): unknown => ns.map((n) => (n.children.length ? [n.entry.id, shape(n.children)] : n.entry.id));
    expect(shape(buildTree(list))).toEqual([[1, [[2, [3]], 4]], [5, [6, 7]]]);
  });

  it.each<[number, number | null, number[]]>([
    [125, 3, [1, 2]],
    [140, 2, [1]],
    [151, 4, [1]],
    [152, 1, []],
    [305, 6, [5]],
    [999, null, []],
  ])('verse %d is in entry %s under %j', (verse, id, ancestors) => {
    const e = currentEntry(list, verse);
    expect(e?.id ?? null).toBe(id);
    if (e) expect(ancestorsOf(list, e).map((a) => a.id)).toEqual(ancestors);
  });
});

const genesis = fixtures.books[0]!;
// The picker lays out 150 chapter buttons more than once; on a busy machine that takes a while. Its
// waits end when their condition holds and are bounded only by the test's own limit.
const LIMIT = 60_000;
describe('the picker', { timeout: LIMIT }, () => {
  it.each<[string, string, string]>([
    ['0', '', 'Enter a chapter number.'],
    ['1.5', '', 'Enter a chapter number.'],
    ['', '', 'Enter a chapter number.'],
    ['51', '', 'Genesis has 50 chapters.'],
    ['3', 'x', 'Enter a verse number, or leave it blank for the whole chapter.'],
    ['3', '0', 'Enter a verse number, or leave it blank for the whole chapter.'],
  ])('says chapter %j verse %j is wrong', (c, v, said) => {
    expect(typedPath(genesis, c, v)).toEqual({ error: said });
  });

  it('composes references from the name before a chapter', () => {
    const psalms = fixtures.books.find((b) => b.id === 19)!;
    expect([typedPath(psalms, '23', ''), typedPath(psalms, ' 23 ', '4')]).toEqual([{ ref: 'Psalm 23' }, { ref: 'Psalm 23:4' }]);
  });

  function openPicker(goTo: (ref: string) => unknown) {
    const client = { getBooks: async () => fixtures.books as BookSummary[], listRecentPassages: async () => [{ verseId: 43003016, reference: 'John 3:16' }] };
    const onClose = vi.fn();
    render(<BookPicker client={client} onClose={onClose} goTo={goTo} currentVerse={19023001} />);
    return onClose;
  }

  it('leads from the Psalms chip to "Psalm 23", and Escape twice closes', async () => {
    const goTo = vi.fn(async () => undefined);
    const onClose = openPicker(goTo);
    const chip = await screen.findByRole('button', { name: 'Psalms' }, { timeout: LIMIT });
    expect([chip.textContent, chip.getAttribute('aria-current')]).toEqual(['Ps', 'true']);
    fireEvent.click(chip);
    const grid = screen.getByRole('group', { name: 'Chapters in Psalms' });
    expect(within(grid).getAllByRole('button')).toHaveLength(150);
    expect(within(grid).getByRole('button', { name: '23' }).getAttribute('aria-current')).toBe('true');
    const dialog = screen.getByRole('dialog', { name: 'Books and chapters' });
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(screen.getByText('Pick a book')).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Psalms' }));
    await act(async () => fireEvent.click(within(screen.getByRole('group', { name: 'Chapters in Psalms' })).getByRole('button', { name: '23' })));
    expect(goTo).toHaveBeenCalledWith('Psalm 23');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[string, unknown, string]>([
    ['ambiguous', { status: 'ambiguous', value: { candidates: [] } }, '“John 3:16” matched more than one place, so nothing moved.'],
    ['invalid', { status: 'invalid', value: { reason: { kind: 'noSuchChapter', value: { book: 'John', chapter: 3, chapters: 21 } } } }, '“John 3:16” could not be opened: John has 21 chapters'],
    ['rejected', new Error('the engine is closed'), '“John 3:16” could not be opened: the engine is closed'],
  ])('stays open and names an %s answer', async (_, answer, said) => {
    const onClose = openPicker(async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    });
    const recent = await screen.findByRole('button', { name: 'John 3:16' }, { timeout: LIMIT });
    await act(async () => fireEvent.click(recent));
    expect(screen.getByRole('alert').textContent).toBe(said);
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('RailPane', () => {
  afterEach(() => vi.unstubAllGlobals());
  const items = [
    { id: 'general', name: 'General' },
    { id: 'reading', name: 'Reading' },
  ];
  it('opens a 500 px window on the list and drills into a category with a way back', () => {
    vi.stubGlobal('matchMedia', (q: string) => ({ matches: q.includes('559.98'), addEventListener() {}, removeEventListener() {} }));
    let current: (typeof items)[number] | null = null;
    const view = () => (
      <RailPane label="Settings" items={items} current={current} onCurrent={(i) => (current = i)} onClose={() => {}} renderPane={(i) => <h3>{i.name}</h3>} />
    );
    const { container, rerender } = render(view());
    const settings = () => container.querySelector('.zvo-settings')!;
    expect(settings().getAttribute('data-view')).toBe('list');
    expect(container.querySelector('.zvo-modal-title')!.textContent).toBe('Settings');
    fireEvent.click(screen.getByRole('tab', { name: 'Reading' }));
    rerender(view());
    expect(settings().getAttribute('data-view')).toBe('detail');
    expect(container.querySelector('.zvo-modal-title')!.textContent).toBe('Reading');
    const back = screen.getByRole('button', { name: '← Settings' });
    expect(document.activeElement).toBe(back);
    expect(screen.getByRole('heading', { level: 3 }).getAttribute('data-repeats-title')).toBe('true');
    fireEvent.click(back);
    rerender(view());
    expect(settings().getAttribute('data-view')).toBe('list');
    expect(document.activeElement).toBe(screen.getByRole('tab', { name: 'Reading' }));
  });

  it('shows the first category beside the rail on a wide window and moves with the arrows', () => {
    vi.stubGlobal('matchMedia', () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
    const onCurrent = vi.fn();
    render(<RailPane label="Help" items={items} current={null} onCurrent={onCurrent} onClose={() => {}} renderPane={(i) => <p>{i.name} pane</p>} />);
    expect(screen.getByRole('tabpanel').textContent).toBe('General pane');
    expect(screen.getByRole('tab', { name: 'General' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.keyDown(screen.getByRole('tablist'), { key: 'ArrowUp' });
    expect(onCurrent).toHaveBeenCalledWith(items[1]);
  });
});

describe('the reader screen', () => {
  const books = fixtures.books.map(toReaderBook);
  const source: ReaderSource = {
    books: async () => books,
    chapter: async () => ({ status: 'unreadable', value: { reason: 'not here' } }),
    outline: async () => fixtures.outlines['19']!.map((e) => ({ ...e })),
  };
  const base = (over: Partial<ReaderScreenProps>): ReaderScreenProps => ({
    source,
    prefs: DEFAULT_PREFS,
    scriptureSize: 18,
    layout: { columns: 2, hover: true, coarse: false },
    panels: { outline: true, notesMargin: true },
    onTogglePanel: () => {},
    notesMargin: <p>notes</p>,
    focus: false,
    barsAway: false,
    highlightColor: 'amber',
    position: { verseId: 19023001, offset: 0 },
    active: true,
    controllerRef: () => {},
    onNavigate: () => {},
    onOpenVerseSheet: () => {},
    onToggleChrome: () => {},
    onAnnotationProblem: () => {},
    onAnnouncement: () => {},
    onNotice: () => {},
    onTextSelection: () => {},
    onVerseCard: () => {},
    onPositionChange: () => {},
    onHistoryDepth: () => {},
    ...over,
  });
  it.each<[string, Partial<ReaderScreenProps>, string, string]>([
    ['two columns with the rail: the margin yields', { outlineEnabled: true }, 'on', 'off'],
    ['three columns: both', { outlineEnabled: true, layout: { columns: 3, hover: true, coarse: false } }, 'on', 'on'],
    ['the rail not enabled: the margin shows at two', {}, 'off', 'on'],
    ['Read hides the rail', { outlineEnabled: true, prefs: { ...DEFAULT_PREFS, 'read.presentation': 'read' } }, 'off', 'on'],
    ['focus hides both', { outlineEnabled: true, focus: true }, 'off', 'off'],
    ['one column: neither', { outlineEnabled: true, layout: { columns: 1, hover: true, coarse: false } }, 'off', 'off'],
  ])('%s', async (_, over, rail, margin) => {
    const { container } = render(<ReaderScreen {...base(over)} />);
    await act(async () => {});
    const root = container.querySelector('.qw-reader')!;
    expect([root.getAttribute('data-rail'), root.getAttribute('data-margin')]).toEqual([rail, margin]);
    expect(container.querySelector('.qw-outline') !== null).toBe(rail === 'on');
    // The rail's code loads when it first shows.
    if (rail === 'on') await waitFor(() => expect(container.querySelector('.qw-outline [aria-current="true"]')?.textContent).toContain('The LORD'));
  });
});

describe("the reader screen's footnotes", () => {
  it('passes an opened footnote on to the frame with its marker', async () => {
    const genesis1 = fixtures.chapters['1:1']!;
    const onFootnote = vi.fn();
    const source: ReaderSource = { books: async () => fixtures.books.map(toReaderBook), chapter: async () => genesis1 };
    const { container } = render(
      <ReaderScreen
        source={source}
        prefs={DEFAULT_PREFS}
        scriptureSize={18}
        layout={{ columns: 1, hover: true, coarse: false }}
        panels={{ outline: false, notesMargin: false }}
        onTogglePanel={() => {}}
        notesMargin={null}
        focus={false}
        barsAway={false}
        highlightColor="amber"
        position={{ verseId: 1001001, offset: 0 }}
        active
        controllerRef={() => {}}
        onNavigate={() => {}}
        onOpenVerseSheet={() => {}}
        onToggleChrome={() => {}}
        onAnnotationProblem={() => {}}
        onAnnouncement={() => {}}
        onNotice={() => {}}
        onTextSelection={() => {}}
        onVerseCard={() => {}}
        onPositionChange={() => {}}
        onHistoryDepth={() => {}}
        onFootnote={onFootnote}
      />,
    );
    await act(async () => {});
    const marker = await vi.waitFor(() => container.querySelector<HTMLElement>('.qw-fnref')!);
    fireEvent.click(marker);
    expect(onFootnote).toHaveBeenCalledTimes(1);
    expect(onFootnote.mock.calls[0]![1]).toBe(marker);
    expect(onFootnote.mock.calls[0]![0]).toMatchObject({ verseId: expect.any(Number) });
  });
});

describe('the picker before it can go anywhere', () => {
  it.each<[string, () => Promise<BookSummary[]>, string]>([
    ['a book list still coming', () => new Promise(() => {}), 'Loading books…'],
    ['an empty book list', async () => [], 'This edition lists no books.'],
    ['a refused book list', () => Promise.reject(new Error('the content is missing')), 'the content is missing'],
  ])('names %s', async (_, getBooks, said) => {
    render(<BookPicker client={{ getBooks }} onClose={() => {}} goTo={async () => undefined} currentVerse={null} />);
    expect((await screen.findByText(said)).className).toBe('zvo-empty');
  });

  it('says it cannot go anywhere without a reading surface, and stays open', async () => {
    const onClose = vi.fn();
    render(<BookPicker client={{ getBooks: async () => fixtures.books as BookSummary[] }} onClose={onClose} currentVerse={null} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Ruth' }));
    fireEvent.click(within(screen.getByRole('group', { name: 'Chapters in Ruth' })).getByRole('button', { name: '2' }));
    expect((await screen.findByRole('alert')).textContent).toBe('This build has no reading surface to navigate, so the picker cannot go anywhere.');
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe('the progress line', () => {
  it.each<[string, ChapterProgressView | null, boolean, [string, string, string] | null]>([
    ['a place a third of the way', { reference: 'John 3', verse: 12, verses: 36 }, false, ['36', '12', '33%']],
    ['a place past the end, clamped', { reference: 'John 3', verse: 40, verses: 36 }, false, ['36', '40', '100%']],
    ['no place', null, false, null],
    ['a hidden line', { reference: 'John 3', verse: 12, verses: 36 }, true, null],
  ])('shows %s', (_, view, hidden, shown) => {
    const handle: { current: ProgressHandle | null } = { current: null };
    const { container } = render(<ChapterProgress handle={handle} hidden={hidden} />);
    act(() => handle.current!.set(view));
    const bar = container.querySelector('progress');
    expect(bar && [bar.getAttribute('max'), bar.getAttribute('value'), bar.getAttribute('aria-valuetext')]).toEqual(shown);
    if (bar) expect(bar.getAttribute('aria-label')).toBe('Progress through John 3');
  });
});
