import { afterEach, describe, expect, it } from 'vitest';
import { PRINT_ROOT_CLASS, preparePrint } from './print';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('the print copy', () => {
  it('keeps the chapter but leaves out the selection handles, an open footnote and the reader state', () => {
    document.body.innerHTML = `
      <main class="qw-surface"><div class="qw-scroll"><div class="qw-column"><div class="qw-slot">
        <section class="qw-chapter" data-chapter="43003">
          <p class="qw-p" data-note-host="true"><span class="qw-seg"><span class="qw-v" data-v="43003016" data-cursor="true">For God so loved</span><span class="qw-handle" aria-label="Start of selection"></span>
          <span class="qw-fnref">a</span><div class="qw-note-popover" role="dialog">Or only begotten</div></span></p>
        </section>
      </div></div></div></main>`;
    const level = preparePrint(document)!;
    const root = document.querySelector(`.${PRINT_ROOT_CLASS}`)!;
    expect(level.getAttribute('data-chapter')).toBe('43003');
    expect([root.querySelector('.qw-handle'), root.querySelector('.qw-note-popover'), root.querySelector('[data-cursor], [data-note-host]')]).toEqual([null, null, null]);
    expect(root.querySelector('.qw-v')?.textContent).toBe('For God so loved');
    expect(document.querySelectorAll('.qw-handle, .qw-note-popover')).toHaveLength(2);
  });
});
