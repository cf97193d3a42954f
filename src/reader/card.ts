// The verse card: the passage drawn as a picture.

export const CARD_WIDTH = 1080;
export const CARD_MARGIN = 96;
export const CARD_MAX_HEIGHT = 2700;
const CITATION_SIZE = 34;
const CITATION_GAP = 56;

export function splitCopyBlock(block: string): { body: string; citation: string } | null {
  const at = block.lastIndexOf('\n\n');
  if (at < 0) return null;
  const body = block.slice(0, at);
  const citation = block.slice(at + 2);
  if (body.length === 0 || citation.length === 0 || /[\n\r]/.test(citation)) return null;
  return { body, citation };
}

/** Wraps each line to max, keeping a poetry indent on every piece; a too-wide word stands alone, uncut. */
export function wrapLines(text: string, max: number, measure: (s: string) => number): string[] {
  const out: string[] = [];
  for (const line of text.split('\n')) {
    if (line.length === 0) {
      out.push('');
      continue;
    }
    const indent = /^ */.exec(line)![0];
    const words = line.slice(indent.length).split(' ');
    let current = '';
    for (const w of words) {
      const tried = current.length === 0 ? indent + w : `${current} ${w}`;
      if (current.length === 0 || measure(tried) <= max) current = tried;
      else {
        out.push(current);
        current = indent + w;
      }
    }
    out.push(current);
  }
  return out;
}

export function bodySize(body: string): number {
  const n = [...body].length;
  if (n <= 140) return 60;
  if (n <= 320) return 52;
  if (n <= 700) return 44;
  return 38;
}

export interface CardLayout {
  size: number;
  leading: number;
  lines: string[];
  citation: string;
  width: number;
  height: number;
}

export function layoutCard(body: string, citation: string, measureAt: (size: number) => (s: string) => number): CardLayout | null {
  const size = bodySize(body);
  const leading = Math.round(size * 1.5);
  const lines = wrapLines(body, CARD_WIDTH - 2 * CARD_MARGIN, measureAt(size));
  const height = CARD_MARGIN + lines.length * leading + CITATION_GAP + CITATION_SIZE + CARD_MARGIN;
  if (height > CARD_MAX_HEIGHT) return null;
  return { size, leading, lines, citation, width: CARD_WIDTH, height };
}

export interface CardTheme {
  paper: string;
  ink: string;
  dim: string;
  rule: string;
  face: string;
}

export function readCardTheme(doc: Document = document): CardTheme {
  const root = getComputedStyle(doc.documentElement);
  const v = (name: string) => root.getPropertyValue(name).trim();
  return {
    paper: v('--zvo-paper'),
    ink: v('--zvo-ink'),
    dim: v('--zvo-ink2'),
    rule: v('--zvo-line'),
    face: v('--qw-scripture-font') || 'serif',
  };
}

export function drawCard(canvas: HTMLCanvasElement, layout: CardLayout, theme: CardTheme): void {
  canvas.width = layout.width;
  canvas.height = layout.height;
  const ctx = canvas.getContext('2d');
  if (ctx === null) throw new Error('This device could not draw the picture.');
  const fill = (system: string, token: string) => {
    ctx.fillStyle = system;
    if (token) ctx.fillStyle = token;
  };
  fill('Canvas', theme.paper);
  ctx.fillRect(0, 0, layout.width, layout.height);
  fill('CanvasText', theme.ink);
  ctx.font = `${layout.size}px ${theme.face}`;
  ctx.textAlign = 'left';
  ctx.textBaseline = 'alphabetic';
  let y = CARD_MARGIN + layout.size;
  for (const line of layout.lines) {
    if (line.length > 0) ctx.fillText(line, CARD_MARGIN, y);
    y += layout.leading;
  }
  const ruleY = y - layout.leading + 36;
  fill('GrayText', theme.rule);
  ctx.fillRect(CARD_MARGIN, ruleY, 72, 2);
  fill('GrayText', theme.dim);
  ctx.font = `italic ${CITATION_SIZE}px ${theme.face}`;
  ctx.fillText(layout.citation, CARD_MARGIN, ruleY + 20 + CITATION_SIZE);
}

export function cardFileName(citation: string): string {
  const name = citation.replace(/:/g, '.').replace(/[/\\]/g, '-').replace(/\s+/g, ' ').trim();
  return `${name.length > 0 ? name : 'Verse'}.png`;
}

export function canDeliverImage(): boolean {
  try {
    const nav = navigator as Navigator & { canShare?: (d: { files: File[] }) => boolean };
    if (typeof nav.canShare === 'function' && typeof File === 'function') {
      if (nav.canShare({ files: [new File([new Uint8Array(1)], 'verse.png', { type: 'image/png' })] })) return true;
    }
  } catch {
    // no share route
  }
  return typeof ClipboardItem === 'function' && typeof navigator.clipboard?.write === 'function';
}
