import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Note } from '../client';
import { AppProvider, useApp } from '../shared/app-state';
import { NotesRail, railOrder } from './NotesRail';
import type { StudySource } from './source';

afterEach(cleanup);

const verseNote = (id: string, verseId: number, text: string): Note => ({ id, anchor: { scope: 'verse', anchor: { verseId, quote: '', contentSha256: '', span: null } }, body: { kind: 'text', text }, updatedAt: 1, deleted: false, stale: false });
const chapterNote = (id: string, text: string): Note => ({ id, anchor: { scope: 'chapter', book: 43, chapter: 3 }, body: { kind: 'text', text }, updatedAt: 1, deleted: false, stale: false });
const bookNote = (id: string, text: string): Note => ({ id, anchor: { scope: 'book', book: 43 }, body: { kind: 'text', text }, updatedAt: 1, deleted: false, stale: false });

function railSource(initial: Note[]) {
  let notes = initial;
  let fire: (() => void) | null = null;
  const source: StudySource = {
    listNotes: vi.fn(async (r) => notes.filter((n) => {
      const id = n.anchor.scope === 'verse' ? n.anchor.anchor.verseId : n.anchor.scope === 'chapter' ? n.anchor.book * 1e6 + n.anchor.chapter * 1000 : n.anchor.book * 1e6;
      return id >= r.startVerseId && id <= r.endVerseId;
    })),
    upsertNote: vi.fn(async (a) => ({ ...chapterNote(a.id ?? 'new', a.body.kind === 'text' ? a.body.text : ''), anchor: a.target.scope === 'chapter' ? a.target : a.target.scope === 'book' ? a.target : chapterNote('', '').anchor }) as Note),
    deleteNote: vi.fn(async () => true),
    onAnnotationsChanged: (h) => {
      fire = h;
      return () => {
        fire = null;
      };
    },
  };
  return {
    source,
    set: (next: Note[]) => {
      notes = next;
    },
    changed: async () => {
      await act(async () => fire?.());
    },
  };
}

describe('the notes rail', () => {
  it('orders notes by place, keeping the engine order for equal places, and drops deleted ones', () => {
    const gone = { ...verseNote('x', 43003001, ''), deleted: true };
    expect(railOrder([verseNote('v2', 43003016, ''), chapterNote('c', ''), verseNote('v1', 43003016, ''), gone, bookNote('b', '')]).map((n) => n.id)).toEqual(['b', 'c', 'v2', 'v1']);
  });

  it('shows the book, chapter and verse sections, a jump for verse notes only', async () => {
    const { source } = railSource([bookNote('b', 'about John'), chapterNote('c', 'about 3'), verseNote('v', 43003016, 'so loved')]);
    const onNavigate = vi.fn();
    render(<NotesRail source={source} verseId={43003005} onNavigate={onNavigate} />);
    await act(async () => undefined);
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toEqual(['This book', 'This chapter', 'Verses']);
    expect(source.listNotes).toHaveBeenCalledWith({ startVerseId: 43000000, endVerseId: 43000000 });
    expect(source.listNotes).toHaveBeenCalledWith({ startVerseId: 43003000, endVerseId: 43003999 });
    fireEvent.click(screen.getByRole('button', { name: 'v16' }));
    expect(onNavigate).toHaveBeenCalledWith(43003016);
    expect(screen.queryByRole('button', { name: /^v0$/ })).toBeNull();
  });

  it('keeps an open editor, its draft and caret through an annotationsChanged re-read, even when a merge removed the note', async () => {
    const r = railSource([chapterNote('c', 'about 3')]);
    render(<NotesRail source={r.source} verseId={43003005} onNavigate={() => undefined} />);
    await act(async () => undefined);
    fireEvent.click(screen.getByRole('button', { name: 'about 3' }));
    const box = screen.getByRole('textbox', { name: 'Note' }) as HTMLTextAreaElement;
    fireEvent.change(box, { target: { value: 'about 3, and more' } });
    box.setSelectionRange(5, 5);
    r.set([]);
    await r.changed();
    const still = screen.getByRole('textbox', { name: 'Note' }) as HTMLTextAreaElement;
    expect(still).toBe(box);
    expect([still.value, still.selectionStart, document.activeElement === still]).toEqual(['about 3, and more', 5, true]);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(r.source.upsertNote).toHaveBeenCalledWith({ id: 'c', target: { scope: 'chapter', book: 43, chapter: 3 }, body: { kind: 'text', text: 'about 3, and more' } });
  });

  it('fixes a new note target when its editor opens and saves there after the reader moves on; an empty text may be saved', async () => {
    const r = railSource([]);
    const view = render(<NotesRail source={r.source} verseId={43003005} onNavigate={() => undefined} />);
    await act(async () => undefined);
    expect(screen.getByText('Nothing here yet.').getAttribute('data-study-state')).toBe('empty');
    fireEvent.click(screen.getByRole('button', { name: 'Add a note about this chapter' }));
    view.rerender(<NotesRail source={r.source} verseId={44001001} onNavigate={() => undefined} />);
    await act(async () => undefined);
    expect((screen.getByRole('textbox', { name: 'Note' }) as HTMLTextAreaElement).value).toBe('');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Save' })));
    expect(r.source.upsertNote).toHaveBeenCalledWith({ id: null, target: { scope: 'chapter', book: 43, chapter: 3 }, body: { kind: 'text', text: '' } });
    expect(screen.queryByRole('textbox', { name: 'Note' })).toBeNull();
  });

  it('deletes in two clicks and says a refusal with the message alone; a refused read is a refusal', async () => {
    const r = railSource([chapterNote('c', 'about 3')]);
    (r.source.deleteNote as ReturnType<typeof vi.fn>).mockRejectedValueOnce(new Error('locked'));
    render(<NotesRail source={r.source} verseId={43003005} onNavigate={() => undefined} />);
    await act(async () => undefined);
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(screen.getByText('Delete this note?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Keep' }));
    expect(r.source.deleteNote).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Delete' })[0]!));
    expect(screen.getByRole('alert').textContent).toBe('Not deleted — locked');
    cleanup();
    render(<NotesRail source={{ listNotes: () => Promise.reject(new Error('no store')) }} verseId={43003005} onNavigate={() => undefined} />);
    await act(async () => undefined);
    expect(screen.getByText('Your notes could not be read — no store').getAttribute('data-study-state')).toBe('refused');
  });

  it('deletes a note: it goes from the margin, a toast offers Undo, and Undo writes it back', async () => {
    const note = chapterNote('c', 'about 3');
    const r = railSource([note]);
    (r.source.deleteNote as ReturnType<typeof vi.fn>).mockImplementation(async () => (r.set([]), true));
    (r.source.upsertNote as ReturnType<typeof vi.fn>).mockImplementation(async () => (r.set([note]), note));
    let app: ReturnType<typeof useApp> | null = null;
    const Peek = () => ((app = useApp()), null);
    render(
      <AppProvider>
        <Peek />
        <NotesRail source={r.source} verseId={43003005} onNavigate={() => undefined} />
      </AppProvider>,
    );
    await act(async () => undefined);
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Delete' })[0]!));
    await act(async () => undefined);
    expect(r.source.deleteNote).toHaveBeenCalledWith('c');
    expect(screen.queryByText('about 3')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    const toast = app!.toasts.at(-1)!;
    expect([toast.message, toast.action?.label]).toEqual(['Note deleted.', 'Undo']);
    await act(async () => toast.action!.onClick());
    await act(async () => undefined);
    expect(r.source.upsertNote).toHaveBeenCalledWith(expect.objectContaining({ id: 'c', body: { kind: 'text', text: 'about 3' } }));
    expect(screen.getByText('about 3')).toBeTruthy();
    expect(app!.toasts.at(-1)!.message).toBe('Note restored.');
  });
});
