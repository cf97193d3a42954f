import type { FrameSlots } from '../frame/seams';
import { SearchSheetSlot } from './slots';
import { SearchView } from './SearchView';
import { TopicsView, useTopicsWayBack } from './TopicsView';
import { TopicsWindowRoot } from './TopicsWindowRoot';
import { TOPICS_MEMORY_KEYS } from './topics-session';
import { useTopicsWindowTrip } from './topics-trip';

export const frameSlots: FrameSlots = {
  slots: { searchSheet: SearchSheetSlot },
  views: { search: SearchView, topics: TopicsView },
  topicsWindow: TopicsWindowRoot,
  topicsMemoryKeys: TOPICS_MEMORY_KEYS,
  useTopicsWayBack,
  useTopicsWindowTrip,
};
