// The Search Results view as the frame mounts it: the parameters outlive the view.
import { useCallback } from 'react';
import type { Span, VerseId } from '../client/records';
import { useFrame } from '../shared/frame-context';
import { framePeekOpener } from '../study/peek-host';
import { windowStudySource } from '../study/window-source';
import { SearchScreen } from './SearchScreen';
import { setSearchParams, useSearchParams } from './search-params';

export function SearchView() {
  const frame = useFrame();
  const params = useSearchParams();
  const { source } = windowStudySource();
  // Leaving from the view records it as the way back.
  const onLand = useCallback((verseId: VerseId, spans?: Span[]) => frame.jumpToVerse(verseId, spans), [frame]);
  const onPeek = framePeekOpener();
  return <SearchScreen source={source} params={params} onParams={setSearchParams} onLand={onLand} onPeek={onPeek} />;
}
