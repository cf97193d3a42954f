// Every area joins the frame by exporting `frameSlots` from its own frame-slots.tsx.
import type { FrameSlots } from './seams';
import { installFrameSlots } from './slots';

const found = import.meta.glob<FrameSlots>('../*/frame-slots.tsx', { eager: true, import: 'frameSlots' });
installFrameSlots(Object.values(found));
