// The palette as the frame mounts it. Its list's code loads on first open, or at idle once the
// first chapter is up; until then a field of the same shape takes what is typed and the keys
// that move through or run the list, and hands them to the list when it arrives.
import { useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { lazyScreen } from '../shared/lazy-screen';

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
  onSearch?: (query: string) => void;
  overrides: Readonly<Record<string, unknown>>;
}

/** The list's keys pressed before its code arrived, in order, for it to answer once it does. */
export interface EarlyPresses {
  keys: string[];
}

export interface PaletteDialogProps extends Omit<CommandPaletteProps, 'open'> {
  query: string;
  onQuery: (query: string) => void;
  early: EarlyPresses;
}

/** The keys the list answers: its moves, and Enter, which runs the row or searches. */
export const LIST_KEYS: ReadonlySet<string> = new Set(['ArrowDown', 'ArrowUp', 'Home', 'End', 'Enter']);

const TABBABLE = 'button:not([disabled]), a[href], input:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** Escape closes; Tab and Shift+Tab go round the dialog's own controls. */
export function dialogKey(e: KeyboardEvent<HTMLDivElement>, dialog: HTMLDivElement | null, onClose: () => void): void {
  if (e.key === 'Escape' && !e.defaultPrevented) {
    e.preventDefault();
    onClose();
    return;
  }
  if (e.key === 'Tab' && dialog !== null) {
    const stops = Array.from(dialog.querySelectorAll<HTMLElement>(TABBABLE)).filter((el) => el.tabIndex >= 0);
    const first = stops[0];
    const last = stops[stops.length - 1];
    if (first === undefined || last === undefined) return;
    if (e.shiftKey && document.activeElement === first) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && document.activeElement === last) {
      e.preventDefault();
      first.focus();
    }
  }
}

/** The field both the stand-in and the list draw, focused as it mounts with the caret after the text. */
export function PaletteField({
  input,
  query,
  onQuery,
  onKeyDown,
  more,
}: {
  input: RefObject<HTMLInputElement | null>;
  query: string;
  onQuery: (query: string) => void;
  onKeyDown: (e: KeyboardEvent<HTMLInputElement>) => void;
  more?: Record<string, string | undefined>;
}) {
  useLayoutEffect(() => {
    const el = input.current;
    if (el === null) return;
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
  }, [input]);
  return (
    <input
      ref={input}
      className="zvo-palette-input"
      role="combobox"
      aria-label="Search commands"
      aria-expanded="true"
      placeholder="Type a command or search…"
      autoCorrect="off"
      autoCapitalize="off"
      autoComplete="off"
      spellCheck={false}
      value={query}
      onChange={(e) => onQuery(e.target.value)}
      onKeyDown={onKeyDown}
      {...more}
    />
  );
}

/** The palette's shell: the scrim that closes it, the dialog and the field's row with its close button. */
export function PaletteFrame({
  dialog,
  onClose,
  field,
  children,
}: {
  dialog: RefObject<HTMLDivElement | null>;
  onClose: () => void;
  field: React.ReactNode;
  children: React.ReactNode;
}) {
  return (
    <div
      className="zvo-palette-scrim"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div ref={dialog} className="zvo-palette qw-chrome-palette" role="dialog" aria-modal="true" aria-label="Command palette" onKeyDown={(e) => dialogKey(e, dialog.current, onClose)}>
        <div className="zvo-palette-search">
          {field}
          <button type="button" className="zvo-iconbtn zvo-palette-close" aria-label="Close the command palette" title="Close" onClick={onClose}>
            ×
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}

function PaletteStandIn({ onClose, query, onQuery, early }: PaletteDialogProps) {
  const input = useRef<HTMLInputElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const listId = useId();
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (!LIST_KEYS.has(e.key)) return;
    e.preventDefault();
    e.stopPropagation();
    early.keys.push(e.key);
  };
  return (
    <PaletteFrame dialog={dialog} onClose={onClose} field={<PaletteField input={input} query={query} onQuery={onQuery} onKeyDown={onKeyDown} more={{ 'aria-controls': listId }} />}>
      <div id={listId} className="zvo-palette-list" role="listbox" aria-label="Commands" aria-busy="true" tabIndex={-1} />
    </PaletteFrame>
  );
}

const PaletteDialog = lazyScreen(() => import('./PaletteDialog').then((m) => m.PaletteDialog), { standIn: PaletteStandIn });

/** Starts loading the list's code; answers when it is ready. */
export const preloadPalette = PaletteDialog.preload;

export function CommandPalette({ open, ...rest }: CommandPaletteProps) {
  if (!open) return null;
  return <OpenPalette {...rest} />;
}

function OpenPalette(props: Omit<CommandPaletteProps, 'open'>) {
  const [query, setQuery] = useState('');
  const [early] = useState<EarlyPresses>(() => ({ keys: [] }));
  // Read as the palette first renders, before its field takes the focus.
  const [opener] = useState(() => document.activeElement);
  useLayoutEffect(
    () => () => {
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus({ preventScroll: true });
    },
    [opener],
  );
  return <PaletteDialog {...props} query={query} onQuery={setQuery} early={early} />;
}
