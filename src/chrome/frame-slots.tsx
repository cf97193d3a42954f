// What the chrome plugs into the frame: the bars, Settings, Help and the front-matter views.
import type { FrameSlots, OverlaySlotProps } from '../frame/seams';
import { FrontMatterScreen } from '../help/FrontMatter';
import { HelpScreen } from '../help/HelpScreen';
import { SettingsScreen } from '../settings/SettingsScreen';
import { AppBarSlot, StatusStripSlot, ThumbBarSlot } from './bars';
import { useCoarsePointer, useCompactLayout } from '../frame/layout';
import { Tour } from './Tour';

function SettingsSlot({ overlay, onClose }: OverlaySlotProps) {
  if (overlay.kind !== 'settings') return null;
  return <SettingsScreen {...(overlay.category === undefined ? {} : { category: overlay.category })} onClose={onClose} />;
}

function HelpSlot({ overlay, onClose }: OverlaySlotProps) {
  if (overlay.kind !== 'help') return null;
  return <HelpScreen {...(overlay.topic === undefined ? {} : { topic: overlay.topic })} onClose={onClose} />;
}

function TourSlot({ overlay, onClose }: OverlaySlotProps) {
  const touch = useCoarsePointer();
  const phone = useCompactLayout();
  if (overlay.kind !== 'tour') return null;
  return <Tour touch={touch} phone={phone} onClose={onClose} />;
}

export const frameSlots: FrameSlots = {
  slots: { tour: TourSlot, settings: SettingsSlot, help: HelpSlot },
  bars: { appBar: AppBarSlot, statusStrip: StatusStripSlot, thumbBar: ThumbBarSlot },
  views: {
    preface: () => <FrontMatterScreen page="preface" />,
    aboutBsb: () => <FrontMatterScreen page="aboutBsb" />,
  },
};
