import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { preloadNoteDialog } from '../reader/note-later';
import { usePassagePeek, type PassagePeek, type PassageRead } from './peek';

// The frame preloads the dialog at idle after the first chapter; the checks start from there.
beforeAll(() => preloadNoteDialog());
afterEach(cleanup);

let peek: PassagePeek;
function Host({ passage }: { passage?: PassageRead }) {
  peek = usePassagePeek(passage);
  return <>{peek.node}</>;
}

describe('the passage peek', () => {
  it('shows one request at a time, reads ranges never text, and Go closes before going', async () => {
    const passage = vi.fn<PassageRead>(async (a, b) => ({ range: { start: a, end: b }, reference: 'Psalm 23:1', verses: [{ verseId: a, reference: 'Psalm 23:1', text: 'The LORD is my shepherd', omitted: false }] }));
    render(<Host passage={passage} />);
    const onGo = vi.fn();
    await act(async () => peek.open({ anchor: null, title: 'first', ranges: [{ start: 19023001, end: 19023001, context: false }], onGo: () => undefined }));
    await act(async () => peek.open({ anchor: null, title: 'Psalm 23', ranges: [{ start: 19023001, end: 19023001, context: false }], onGo }));
    expect(screen.getAllByRole('dialog').map((d) => d.getAttribute('aria-label'))).toEqual(['Passage, Psalm 23']);
    expect(passage).toHaveBeenCalledWith(19023001, 19023001);
    await screen.findByText('The LORD is my shepherd');
    fireEvent.click(screen.getByRole('button', { name: 'Go to Psalm 23:1 →' }));
    expect(onGo).toHaveBeenCalledWith({ start: 19023001, end: 19023001, context: false });
    await act(async () => undefined);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(peek.isOpen).toBe(false);
  });

  it('says the passage cannot be shown without a reader', async () => {
    render(<Host />);
    await act(async () => peek.open({ anchor: null, title: 'x', ranges: [{ start: 1, end: 1, context: false }], onGo: () => undefined }));
    expect(screen.getByText('The passage cannot be shown in this build.')).toBeTruthy();
  });
});
