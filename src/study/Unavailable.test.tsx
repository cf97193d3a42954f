import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { Unavailable } from './Unavailable';

afterEach(cleanup);

describe('the unavailable sentence', () => {
  it.each([
    ['a paragraph', false, 'P'],
    ['inline', true, 'SPAN'],
  ])('is a status %s', (_, inline, tag) => {
    render(<Unavailable what="Search" inline={inline} />);
    const line = screen.getByRole('status');
    expect([line.tagName, line.textContent, line.getAttribute('data-study-state')]).toEqual([tag, 'Search is not available in this build.', 'unavailable']);
  });
});
