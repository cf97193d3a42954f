/** The question asked before a way out over unsaved note writing. */
export function UnsavedNote({ within, onKeep, onDiscard }: { within: HTMLElement | null; onKeep: () => void; onDiscard: () => void }) {
  return (
    <div role="group" aria-label="Unsaved note" className="qw-chrome-sheet-confirm">
      <p role="alert">Your note is not saved.</p>
      <button
        type="button"
        className="zvo-btn zvo-btn-primary"
        onClick={() => {
          onKeep();
          within?.querySelector<HTMLElement>('.qw-chrome-note-input')?.focus();
        }}
      >
        Keep writing
      </button>
      <button type="button" className="zvo-btn zvo-btn-ghost" onClick={onDiscard}>
        Discard note
      </button>
    </div>
  );
}
