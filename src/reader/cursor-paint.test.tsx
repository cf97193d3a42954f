import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { chapterFixture, fixtures } from '../../tests/support/chapters';
import { Chapter } from './Chapter';
import { paintCursor } from './cursor-paint';
import { toReaderBook } from './source';
import { buildSpine } from './spine';

const books = fixtures.books.map(toReaderBook);
const spine = buildSpine(books);

function column(book: number, chapter: number) {
  const { container } = render(
    <div className="qw-column">
      <Chapter book={books.find((b) => b.number === book)!} chapter={chapterFixture(book, chapter)} crossRefs={undefined} onFootnote={() => {}} onNavigate={() => {}} />
    </div>,
  );
  return container.querySelector('.qw-column')!;
}

describe('the cursor paint', () => {
  it.each<[string, [number, number], string]>([
    ['one verse', [43003016, 43003016], 'John 3, verse 16'],
    ['a range', [43003016, 43003018], 'John 3, verses 16 to 18'],
  ])('marks %s and names its first run', (_, range, name) => {
    const col = column(43, 3);
    const first = paintCursor(col, range, spine)!;
    const marked = [...new Set([...col.querySelectorAll('[data-cursor="true"]')].map((r) => Number(r.getAttribute('data-v'))))];
    expect(marked).toEqual(Array.from({ length: range[1] - range[0] + 1 }, (_, i) => range[0] + i));
    expect([first.getAttribute('data-v'), first.getAttribute('aria-label'), first.getAttribute('tabindex'), first.getAttribute('role')]).toEqual([String(range[0]), name, '0', 'group']);
    expect(col.querySelector('[data-has-cursor="true"]')?.tagName).toBe('P');
  });

  it.each<[string, number, number, [number, number]]>([
    ['a verse over several poetry lines', 19, 23, [19023001, 19023001]],
    ['a range', 43, 3, [43003016, 43003018]],
  ])('bars only the first words of %s', (_, book, chapter, range) => {
    const col = column(book, chapter);
    paintCursor(col, range, spine);
    const washed = [...col.querySelectorAll<HTMLElement>('[data-cursor="true"]')].filter((r) => r.textContent !== '');
    expect(washed.length).toBeGreaterThan(1);
    const barred = washed.filter((r) => !r.hasAttribute('data-cursor-more'));
    expect(barred).toEqual([washed[0]]);
    expect(Number(barred[0]!.getAttribute('data-v'))).toBe(range[0]);
  });

  it('hangs the cursor on a poetry line, marks the verse number, and clears every mark', () => {
    const col = column(19, 23);
    paintCursor(col, [19023001, 19023002], spine);
    expect(col.querySelector('[data-cursor-hang="true"]')).not.toBeNull();
    expect(col.querySelector('.qw-vn[data-cursor-num="true"]')).not.toBeNull();
    expect(paintCursor(col, null, spine)).toBeNull();
    expect(col.querySelectorAll('[data-cursor], [data-cursor-more], [data-has-cursor], [data-cursor-hang], [data-cursor-num], [aria-current], .qw-v[tabindex]')).toHaveLength(0);
  });
});
