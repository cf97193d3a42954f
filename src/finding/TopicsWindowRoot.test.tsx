import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const start = vi.hoisted(() => ({ answer: () => new Promise<void>(() => undefined) as Promise<void> }));
vi.mock('../client', async (real) => ({ ...(await real<typeof import('../client')>()), initApi: () => start.answer() }));

import { TOPICS_WINDOW_START_MS, TopicsWindowRoot } from './TopicsWindowRoot';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the topics window before its client is ready', () => {
  it('draws nothing, then says it did not open once 10 s have passed', async () => {
    vi.useFakeTimers();
    render(<TopicsWindowRoot />);
    await act(async () => vi.advanceTimersByTime(TOPICS_WINDOW_START_MS - 1));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(document.querySelector('.qw-topicsw')!.textContent).toBe('');
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByRole('alert').textContent).toBe(
      'The topical index could not be opened — the topical index did not open. Close this window and try again — the reader itself is unaffected.',
    );
  });

  it('says why when the client fails to start', async () => {
    start.answer = () => Promise.reject(new Error('no bridge in this page'));
    render(<TopicsWindowRoot />);
    await act(async () => undefined);
    expect(screen.getByRole('alert').textContent).toBe('The topical index could not be opened — no bridge in this page');
  });
});
