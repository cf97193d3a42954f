// The verse sheet and the selection card as the frame mounts them: fed from the frame's state,
// acting through the reader controller.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { getCapabilities, type Passage, type VerseId } from '../client';
import { useRunCommand } from '../commands/registry';
import { useApp } from '../shared/app-state';
import { useFrame, useSheetGuard } from '../shared/frame-context';
import { useLayout } from '../shared/layout';
import { lastColor } from '../shared/prefs';
import { nameTopic } from '../finding/topics-view-state';
import { usePrefs } from '../shared/prefs-provider';
import { canDeliverImage, splitCopyBlock } from '../reader/card';
import { copyBlock, copyPassageToClipboard } from '../reader/copy';
import { noteText, displayable } from './notes';
import { SelectionToolbar } from './SelectionToolbar';
import { VerseSheet, type CloseGuard } from './VerseSheet';
import { windowStudySource } from './window-source';

export const FACTS_AGAIN_MS = 250;

/** Opens the picture dialog on a passage's copy block, or says why it cannot. */
function openPicture(read: Promise<Passage>, toast: (kind: 'error', m: string) => void, show: (v: { body: string; citation: string }) => void): void {
  read.then(
    (p) => {
      const halves = splitCopyBlock(copyBlock(p.verses, p.reference));
      if (halves === null) toast('error', 'The passage came back without its reference.');
      else show(halves);
    },
    (e: unknown) => toast('error', `The passage could not be copied. ${e instanceof Error && e.message !== '' ? e.message : 'No reason was given.'}`),
  );
}

/** The sheet's copy and picture actions for its own verse. */
function useVerseCopy(verseId: VerseId) {
  const { toast } = useApp();
  const { setShareImage } = useFrame();
  const { source } = windowStudySource();
  return useMemo(() => {
    const passage = source.passage;
    if (passage === undefined) return {};
    const load = () => passage({ startVerseId: verseId, endVerseId: verseId }).then((p) => ({ ...p, layout: null }));
    const onCopy = () =>
      void copyPassageToClipboard(load, navigator.clipboard, {
        onCopied: (ref) => toast('success', `Copied ${ref}`),
        onProblem: (m) => toast('error', m),
      });
    const onShareImage = canDeliverImage() ? () => openPicture(load(), toast, setShareImage) : undefined;
    return onShareImage === undefined ? { onCopy } : { onCopy, onShareImage };
  }, [source, verseId, toast, setShareImage]);
}

export function VerseSheetSlot() {
  const frame = useFrame();
  const { setPref } = usePrefs();
  const layout = useLayout();
  const state = frame.verseSheet;
  // The frame's guard: whatever else closes or replaces the sheet asks it first.
  const closeGuard = useSheetGuard();
  if (state === null) return null;
  return <MountedSheet key={`${state.verseId}:${String(state.compose)}:${state.at ?? ''}`} closeGuard={closeGuard} coarse={layout.coarse} onColorUsed={(k) => setPref('annotate.lastColor', k)} />;
}

function MountedSheet({ closeGuard, coarse, onColorUsed }: { closeGuard: CloseGuard; coarse: boolean; onColorUsed: (k: string) => void }) {
  const frame = useFrame();
  const state = frame.verseSheet!;
  const { client, source } = windowStudySource();
  const copy = useVerseCopy(state.verseId);
  const noteChanged = useRef(false);
  const onClose = useCallback(() => {
    // A note written or deleted here puts the card away: its facts would be out of date.
    if (noteChanged.current) {
      window.getSelection?.()?.removeAllRanges();
      frame.controller?.clearCursor();
      frame.setVerseCard(null);
    }
    frame.closeVerseSheet();
  }, [frame]);
  const canWindow = getCapabilities().windows && frame.controller?.currentReference() != null;
  const { setView } = useApp();
  const runCommand = useRunCommand();
  const verseId = state.verseId;
  // A topic opens in this window's Topics view, with a way back that reopens this sheet.
  const onOpenTopic = useCallback(
    (topicId: number) => {
      if (closeGuard.current !== null && !closeGuard.current()) return;
      frame.closeVerseSheet();
      nameTopic(topicId, {
        label: 'verse',
        back: () => {
          setView('reader');
          frame.openVerseSheet({ verseId, compose: false });
        },
      });
      setView('topics');
    },
    [closeGuard, frame, setView, verseId],
  );
  return (
    <VerseSheet
      verseId={state.verseId}
      source={source}
      client={client}
      compose={state.compose}
      {...(state.at === undefined ? {} : { at: state.at })}
      onClose={onClose}
      onNoteChanged={() => {
        noteChanged.current = true;
      }}
      onColorUsed={onColorUsed}
      {...copy}
      onOpenTopic={onOpenTopic}
      {...(canWindow ? { onOpenWindow: () => void runCommand('window.passage') } : {})}
      closeGuard={closeGuard}
      coarse={coarse}
    />
  );
}

interface Facts {
  current: string | null;
  bookmarked: boolean | null;
  reference: string | null;
  note: string | null;
}

export function SelectionToolbarSlot() {
  const frame = useFrame();
  const { overlay, toast } = useApp();
  const { prefs, setPref } = usePrefs();
  const layout = useLayout();
  const { client, source } = windowStudySource();
  const controller = frame.controller;
  const sel = frame.selection;
  const card = frame.verseCard;
  const target = sel !== null ? { start: sel.args.startVerseId, end: sel.args.endVerseId, rect: sel.rect } : card !== null ? { start: card.verseId, end: card.verseId, rect: card.rect } : null;
  const [facts, setFacts] = useState<Facts>({ current: null, bookmarked: null, reference: null, note: null });
  const [asks, setAsks] = useState(0);
  const start = target?.start ?? null;
  const end = target?.end ?? null;

  useEffect(() => {
    setFacts({ current: null, bookmarked: null, reference: null, note: null });
  }, [start, end]);
  // The card's facts, asked again after its own writes and whenever the verse sheet closes.
  const sheetOpen = frame.verseSheet !== null;
  useEffect(() => {
    if (!sheetOpen) setAsks((n) => n + 1);
  }, [sheetOpen]);
  useEffect(() => {
    if (start === null || end === null) return;
    let live = true;
    const put = (part: Partial<Facts>) => live && setFacts((f) => ({ ...f, ...part }));
    source.listHighlights?.({ startVerseId: start, endVerseId: end }).then(
      (list) => put({ current: list.find((h) => !h.deleted)?.color ?? null }),
      () => put({ current: null }),
    );
    if (source.listBookmarks === undefined) put({ bookmarked: null });
    else
      source.listBookmarks().then(
        (list) => put({ bookmarked: list.some((b) => b.verseId === start && !b.deleted) }),
        () => put({ bookmarked: null }),
      );
    const ref = start === end ? source.reference?.(start) : client.formatReference?.({ startVerseId: start, endVerseId: end }, 'short');
    ref?.then(
      (r) => put({ reference: r !== null && r !== '' ? r : null }),
      () => put({ reference: null }),
    );
    source.listNotes?.({ startVerseId: start, endVerseId: start }).then(
      (list) => {
        const n = list.find((x) => !x.deleted && displayable(x.body));
        put({ note: n === undefined ? null : noteText(n.body) });
      },
      () => put({ note: null }),
    );
    return () => {
      live = false;
    };
  }, [source, client, start, end, asks, frame.factsAsked]);

  const askLater = useCallback(() => {
    setTimeout(() => setAsks((n) => n + 1), FACTS_AGAIN_MS);
  }, []);
  const onDismiss = useCallback(() => {
    window.getSelection?.()?.removeAllRanges();
    frame.controller?.clearCursor();
    frame.setVerseCard(null);
  }, [frame]);

  // The picture of the verses the card acts on, where the web view can deliver one.
  const passage = source.passage;
  const shareImage =
    passage === undefined || !canDeliverImage()
      ? undefined
      : (first: VerseId, last: VerseId) => openPicture(passage({ startVerseId: first, endVerseId: last }), toast, frame.setShareImage);
  if (target === null || controller === null || controller.highlight === undefined) return null;
  const sheet = !(layout.hover && !layout.coarse);
  const release = () => {
    if (sheet) window.getSelection?.()?.removeAllRanges();
  };
  const last = lastColor(prefs);
  const highlight = controller.highlight;
  const after = (p: unknown) => void Promise.resolve(p).finally(askLater);
  const covered = overlay.kind !== 'none' || frame.verseSheet !== null || frame.shareImage !== null;
  return (
    <SelectionToolbar
      rect={target.rect}
      current={facts.current}
      bookmarked={facts.bookmarked}
      reference={facts.reference}
      note={facts.note}
      last={last}
      onHighlight={() => {
        after(highlight(last, { undoable: true }));
        onDismiss();
      }}
      onPick={(key) => {
        setPref('annotate.lastColor', key);
        after(highlight(key));
        release();
      }}
      onClear={() => {
        after(controller.clearHighlight?.());
        release();
      }}
      {...(controller.copyWithReference !== undefined ? { onCopy: () => void controller.copyWithReference!() } : {})}
      {...(shareImage === undefined ? {} : { onShareImage: () => shareImage(target.start, target.end) })}
      onNote={() => flushSync(() => frame.openVerseSheet({ verseId: target.start, compose: true }))}
      {...(controller.bookmark !== undefined ? { onBookmark: () => after(controller.bookmark!()) } : {})}
      presentation={sheet ? 'sheet' : 'popover'}
      covered={covered}
      onDismiss={onDismiss}
    />
  );
}
