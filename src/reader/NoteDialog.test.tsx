import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Passage } from '../client/records';
import { PassagePreview } from './NoteDialog';

afterEach(cleanup);

const passage = (first: number, last: number): Passage => ({
  range: { start: first, end: last },
  reference: first === last ? `John 3:${first % 1000}` : `John 3:${first % 1000}–${last % 1000}`,
  verses: Array.from({ length: last - first + 1 }, (_, i) => ({ verseId: first + i, reference: `John 3:${(first + i) % 1000}`, text: `text ${(first + i) % 1000}`, omitted: false })),
});

describe('PassagePreview', () => {
  it.each<[string, (() => Promise<Passage | null>) | undefined, string]>([
    ['a missing passage function', undefined, 'The passage cannot be shown in this build.'],
    ['a null answer', async () => null, 'The passage could not be found.'],
    ['a refusal', () => Promise.reject(new Error('the store is closed')), 'The passage could not be read — the store is closed'],
  ])('names %s and keeps its Go', async (_, read, said) => {
    const onGo = vi.fn();
    render(<PassagePreview ranges={[{ start: 43003016, end: 43003016, context: false }]} passage={read} onGo={onGo} />);
    await act(async () => {});
    expect(screen.getByText(said).className).toBe('qw-unreadable-reason');
    fireEvent.click(screen.getByRole('button', { name: 'Go to the passage →' }));
    expect(onGo).toHaveBeenCalledWith({ start: 43003016, end: 43003016, context: false });
  });

  it('asks verse 1 with context for the verse after first, never for verse 0, and names the start verse', async () => {
    const asked: [number, number][] = [];
    const read = async (a: number, b: number) => {
      asked.push([a, b]);
      return passage(a, b);
    };
    render(<PassagePreview ranges={[{ start: 43003001, end: 43003001, context: true }]} passage={read} onGo={() => {}} />);
    await act(async () => {});
    expect(asked).toEqual([[43003001, 43003002]]);
    expect(screen.getByRole('button').textContent).toBe('Go to John 3:1 →');
    expect(document.querySelectorAll('[data-hit="true"]')).toHaveLength(1);
  });

  it('falls back to the range alone when every context try is refused', async () => {
    const asked: [number, number][] = [];
    const read = async (a: number, b: number) => {
      asked.push([a, b]);
      if (a !== 43003016 || b !== 43003016) throw new Error('no');
      return passage(a, b);
    };
    render(<PassagePreview ranges={[{ start: 43003016, end: 43003016, context: true }]} passage={read} onGo={() => {}} />);
    await act(async () => {});
    expect(asked).toEqual([
      [43003015, 43003017],
      [43003016, 43003017],
      [43003015, 43003016],
      [43003016, 43003016],
    ]);
    expect(screen.getByRole('button').textContent).toBe('Go to John 3:16 →');
  });
});
