// The passage peek: a half-sheet that previews verse ranges without navigating.
import { useCallback, useMemo, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import type { Passage, VerseId } from '../client';
// The peek's own code loads later, so the dialog's comes with it.
import { NotePopoverOrSheet, PassagePreview, type PeekRange } from '../reader/NoteDialog';

export type { PeekRange };

export interface PeekRequest {
  anchor: HTMLElement | null;
  title: string;
  ranges: PeekRange[];
  onGo: (range: PeekRange) => void;
}

export type PassageRead = (first: VerseId, last: VerseId) => Promise<Passage | null>;

export interface PassagePeek {
  open: (request: PeekRequest) => void;
  close: () => void;
  isOpen: boolean;
  /** Rendered once by the caller; it places itself at the end of the document body. */
  node: ReactNode;
}

export function usePassagePeek(passage?: PassageRead): PassagePeek {
  const [request, setRequest] = useState<{ key: number; req: PeekRequest } | null>(null);
  const open = useCallback((req: PeekRequest) => setRequest((r) => ({ key: (r?.key ?? 0) + 1, req })), []);
  const close = useCallback(() => setRequest(null), []);
  const node = useMemo(() => {
    if (request === null || typeof document === 'undefined') return null;
    const { req, key } = request;
    return createPortal(
      <NotePopoverOrSheet key={key} open anchor={req.anchor} presentation="sheet" floating title={req.title} label={`Passage, ${req.title}`} onClose={close}>
        <PassagePreview
          ranges={req.ranges}
          {...(passage === undefined ? {} : { passage })}
          onGo={(range) => {
            close();
            req.onGo(range);
          }}
        />
      </NotePopoverOrSheet>,
      document.body,
    );
  }, [request, passage, close]);
  return { open, close, isOpen: request !== null, node };
}
