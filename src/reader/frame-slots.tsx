// What the reader plugs into the application frame: its screen, its data source, the print
// copy, the book picker and the share-as-image dialog.
import { api, callByName } from '../client';
import { useApp } from '../frame/app-state';
import { useFrame } from '../frame/frame-context';
import type { FrameSlots, OverlaySlotProps, ReaderScreenProps as FrameScreenProps } from '../frame/seams';
import { viewComponent } from '../frame/slots';
import { BookPicker } from './BookPicker';
import { preparePrint } from './print';
import { ReaderScreen } from './ReaderScreen';
import { ShareImageDialog } from './ShareImageDialog';
import { createApiReaderSource, type ReaderSource } from './source';

function ReaderScreenSlot(props: FrameScreenProps) {
  // The frame's source is the one createReaderSource made, a full reader source.
  return <ReaderScreen {...props} source={props.source as ReaderSource} />;
}

function PickerSlot({ onClose }: OverlaySlotProps) {
  const frame = useFrame();
  const { setView } = useApp();
  const goTo = frame.controller?.goTo;
  const canFront = viewComponent('preface') !== undefined && viewComponent('aboutBsb') !== undefined;
  return (
    <BookPicker
      client={api}
      onClose={onClose}
      goTo={goTo}
      onFrontMatter={canFront ? (page) => setView(page) : undefined}
      currentVerse={frame.readerVerse}
    />
  );
}

function ShareImageSlot() {
  const frame = useFrame();
  if (frame.shareImage === null) return null;
  return <ShareImageDialog body={frame.shareImage.body} citation={frame.shareImage.citation} onClose={() => frame.setShareImage(null)} />;
}

export const frameSlots: FrameSlots = {
  readerScreen: ReaderScreenSlot,
  createReaderSource: () => createApiReaderSource(callByName),
  preparePrint,
  slots: { picker: PickerSlot, shareImage: ShareImageSlot },
};
