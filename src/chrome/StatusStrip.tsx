import { Segmented } from './Segmented';
import type { Presentation } from './AppBar';

export interface StatusStripProps {
  position: string | null;
  presentation: Presentation;
  size: number;
  onPresentation: (p: Presentation) => void;
  onStepSize: (direction: -1 | 0 | 1) => void;
  inert?: boolean;
}

export function StatusStrip(p: StatusStripProps) {
  return (
    <footer className="zvo-statusbar qw-chrome-statusbar" inert={p.inert === true ? true : undefined}>
      <span className="qw-chrome-position">{p.position ?? '—'}</span>
      <span className="qw-chrome-spacer" />
      <Segmented
        label="Presentation"
        value={p.presentation}
        options={[
          { value: 'study', label: 'Study' },
          { value: 'read', label: 'Read' },
        ]}
        onChange={p.onPresentation}
      />
      <div role="group" aria-label="Text size" className="qw-chrome-sizes">
        <button type="button" className="zvo-btn zvo-btn-ghost" aria-label="Smaller" onClick={() => p.onStepSize(-1)}>
          −
        </button>
        <button type="button" className="zvo-btn zvo-btn-ghost" aria-label="Actual size" onClick={() => p.onStepSize(0)}>
          {p.size}
        </button>
        <button type="button" className="zvo-btn zvo-btn-ghost" aria-label="Larger" onClick={() => p.onStepSize(1)}>
          +
        </button>
      </div>
    </footer>
  );
}
