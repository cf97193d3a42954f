// The finding screens as the frame mounts them.
import { useCallback } from 'react';
import type { Span, VerseId } from '../client/records';
import { useApp } from '../shared/app-state';
import { useFrame } from '../shared/frame-context';
import { useLayout } from '../shared/layout';
import type { OverlaySlotProps } from '../shared/seams';
import { framePeekOpener } from '../study/peek-host';
import { windowStudySource } from '../study/window-source';
import { SearchSheet } from './SearchSheet';
import { EMPTY_SEARCH, setSearchParams } from './search-params';
import { openTopicInWindow } from './topics-session';
import { nameTopic } from './topics-view-state';
import { getCapabilities } from '../client';

export function SearchSheetSlot({ overlay, onClose }: OverlaySlotProps) {
  const { setOverlay, setView } = useApp();
  const frame = useFrame();
  const layout = useLayout();
  const { source } = windowStudySource();
  const mode = overlay.kind === 'search' ? overlay.mode : 'search';
  const onLand = useCallback(
    (verseId: VerseId, spans?: Span[], words = '') => {
      setOverlay({ kind: 'none' });
      // The way back reopens the sheet on the same words, when there were any.
      frame.jumpToVerse(verseId, spans, words.trim() === '' ? undefined : { kind: 'search', mode, query: words });
    },
    [frame, mode, setOverlay],
  );
  const onOpenTopic = useCallback(
    (topicId: number) => {
      setOverlay({ kind: 'none' });
      const inView = () => {
        nameTopic(topicId);
        setView('topics');
      };
      if (!getCapabilities().windows || layout.columns < 2) return inView();
      void openTopicInWindow(topicId).then((opened) => {
        if (!opened) inView();
      });
    },
    [layout.columns, setOverlay, setView],
  );
  const onSeeAll = useCallback(
    (query: string) => {
      setOverlay({ kind: 'none' });
      setSearchParams({ ...EMPTY_SEARCH, query });
      setView('search');
    },
    [setOverlay, setView],
  );
  if (overlay.kind !== 'search') return null;
  const onPeek = framePeekOpener();
  return (
    <SearchSheet
      key={`${overlay.mode}:${overlay.query ?? ''}`}
      source={source}
      mode={overlay.mode}
      initialQuery={overlay.query ?? ''}
      onClose={onClose}
      onLand={onLand}
      onSeeAll={onSeeAll}
      onOpenTopic={onOpenTopic}
      onPeek={onPeek}
      touch={layout.coarse}
    />
  );
}
