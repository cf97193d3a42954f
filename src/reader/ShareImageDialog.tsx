import { useEffect, useRef, useState } from 'react';
import { cardFileName, drawCard, layoutCard, readCardTheme } from './card';
import { useDialogFocus } from './focus-return';

type State = 'drawing' | 'ready' | 'too long' | 'failed';

function reasonOf(e: unknown, fallback: string): string {
  if (e !== null && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string' && (e as { message: string }).message) {
    return (e as { message: string }).message;
  }
  const s = e === undefined || e === null ? '' : String(e);
  return s && s !== '[object Object]' ? s : fallback;
}

function canShareFile(file: File | null): boolean {
  const nav = navigator as Navigator & { canShare?: (d: { files: File[] }) => boolean };
  try {
    return file !== null && typeof nav.canShare === 'function' && typeof nav.share === 'function' && nav.canShare({ files: [file] });
  } catch {
    return false;
  }
}

function canCopyImage(): boolean {
  return typeof ClipboardItem === 'function' && typeof navigator.clipboard?.write === 'function';
}

/** The passage drawn as a picture, to share or copy; nothing is stored. */
export function ShareImageDialog({ body, citation, onClose }: { body: string; citation: string; onClose: () => void }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<State>('drawing');
  const [failure, setFailure] = useState<string | null>(null);
  const [png, setPng] = useState<Blob | null>(null);
  const [said, setSaid] = useState<{ kind: 'status' | 'alert'; text: string } | null>(null);
  const [copied, setCopied] = useState(false);

  useDialogFocus(dialog);

  useEffect(() => {
    let live = true;
    (async () => {
      const theme = readCardTheme();
      await Promise.all([document.fonts.load(`48px ${theme.face}`), document.fonts.load(`italic 34px ${theme.face}`)]).catch(() => {});
      if (!live || !canvas.current) return;
      const ctx = canvas.current.getContext('2d');
      const layout = layoutCard(body, citation, (size) => (s) => {
        if (!ctx) return s.length * size * 0.5;
        ctx.font = `${size}px ${theme.face}`;
        return ctx.measureText(s).width;
      });
      if (layout === null) {
        setState('too long');
        return;
      }
      try {
        drawCard(canvas.current, layout, theme);
      } catch (e) {
        setFailure(reasonOf(e, 'The device gave no reason.'));
        setState('failed');
        return;
      }
      const blob = await new Promise<Blob | null>((r) => canvas.current!.toBlob(r, 'image/png'));
      if (!live) return;
      if (blob === null) {
        setFailure('This device could not make the picture.');
        setState('failed');
        return;
      }
      setPng(blob);
      setState('ready');
    })().catch((e: unknown) => {
      if (!live) return;
      setFailure(reasonOf(e, 'The device gave no reason.'));
      setState('failed');
    });
    return () => {
      live = false;
    };
  }, [body, citation]);

  const file = png ? new File([png], cardFileName(citation), { type: 'image/png' }) : null;
  const share = canShareFile(file);
  const copy = canCopyImage();

  return (
    <div className="zvo-scrim qw-chrome-shareimg-scrim" onPointerDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={dialog}
        className="zvo-modal qw-chrome-shareimg"
        role="dialog"
        aria-modal="true"
        aria-label="Share as image"
        data-share-image={state}
        tabIndex={-1}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.stopPropagation();
            e.preventDefault();
            onClose();
          }
        }}
      >
        <div className="zvo-modal-head">
          <h2 className="zvo-modal-title">Share as image</h2>
          <button type="button" className="zvo-iconbtn zvo-modal-close" aria-label="Close Share as image" title="Close" onClick={onClose}>
            ×
          </button>
        </div>
        <div className="qw-chrome-shareimg-body">
          <canvas
            ref={canvas}
            className="qw-chrome-shareimg-canvas"
            role="img"
            aria-label={`${citation}, as a picture`}
            hidden={state === 'too long' || state === 'failed'}
          />
          {state === 'too long' ? (
            <p role="alert">
              This passage is too long for one picture. Choose fewer verses, or use <b>Copy with reference</b>.
            </p>
          ) : null}
          {state === 'failed' ? <p role="alert">{failure}</p> : null}
          {state === 'ready' && !share && !copy ? <p role="alert">This device can neither share nor copy a picture.</p> : null}
          {said?.kind === 'alert' ? <p role="alert">{said.text}</p> : null}
          <p className="qw-chrome-shareimg-said" role="status">
            {said?.kind === 'status' ? said.text : ''}
          </p>
        </div>
        <div className="qw-chrome-shareimg-actions">
          {state === 'ready' && share ? (
            <button
              type="button"
              className="zvo-btn zvo-btn-primary"
              onClick={() => {
                setSaid(null);
                navigator.share({ files: [file!] }).then(onClose, (e: unknown) => {
                  if (e instanceof DOMException && e.name === 'AbortError') return;
                  setSaid({ kind: 'alert', text: `The picture could not be shared. ${reasonOf(e, 'The device gave no reason.')}` });
                });
              }}
            >
              Share…
            </button>
          ) : null}
          {state === 'ready' && copy ? (
            <button
              type="button"
              className={share ? 'zvo-btn' : 'zvo-btn zvo-btn-primary'}
              onClick={() => {
                setSaid(null);
                navigator.clipboard.write([new ClipboardItem({ 'image/png': png! })]).then(
                  () => {
                    setCopied(true);
                    setSaid({ kind: 'status', text: 'Picture copied — paste it where you want to send it.' });
                  },
                  (e: unknown) => setSaid({ kind: 'alert', text: `The picture could not be copied. ${reasonOf(e, 'The device gave no reason.')}` }),
                );
              }}
            >
              Copy image
            </button>
          ) : null}
          <button type="button" className="zvo-btn zvo-btn-ghost" onClick={onClose}>
            {copied ? 'Done' : 'Cancel'}
          </button>
        </div>
      </div>
    </div>
  );
}
