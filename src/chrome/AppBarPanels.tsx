// The app bar's two panels: More, with the actions the compact bar has no room for, and the
// text size and layout.
import type { AppBarPanelProps } from './AppBar';
import { Segmented } from './Segmented';

export function MorePanel({ panelRef, close, bar: p, coarse }: AppBarPanelProps) {
  const act = (fn: () => void) => () => {
    close();
    fn();
  };
  return (
    <div ref={panelRef} role="menu" aria-label="More" className="zvo-menu qw-chrome-menu">
      {p.onFocus !== undefined && (
        <>
          <button type="button" role="menuitem" className="zvo-menu-item" onClick={act(p.onFocus)}>
            Focus
          </button>
          <div role="separator" className="zvo-menu-sep" />
        </>
      )}
      <button type="button" role="menuitem" className="zvo-menu-item" onClick={act(p.onToggleMode)}>
        {p.mode === 'dark' ? 'Light mode' : 'Dark mode'}
      </button>
      <button type="button" role="menuitem" className="zvo-menu-item" onClick={act(p.onSettings)}>
        Settings
      </button>
      {!coarse && (
        <button type="button" role="menuitem" className="zvo-menu-item" onClick={act(p.onPalette)}>
          Commands
        </button>
      )}
      <div role="separator" className="zvo-menu-sep" />
      <button type="button" role="menuitem" className="zvo-menu-item" onClick={act(p.onHelp)}>
        Help
      </button>
    </div>
  );
}

export function TextPanel({ panelRef, close, bar: p }: AppBarPanelProps) {
  return (
    <div ref={panelRef} role="group" aria-label="Text size and layout" className="zvo-menu qw-chrome-textpanel">
      <div role="group" aria-label="Text size" className="qw-chrome-textpanel-size">
        <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-size-smaller" aria-label="Smaller text" onClick={() => p.onStepSize(-1)}>
          A
        </button>
        <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-size-larger" aria-label="Larger text" onClick={() => p.onStepSize(1)}>
          A
        </button>
      </div>
      <Segmented
        label="Layout"
        value={p.presentation}
        options={[
          { value: 'study', label: 'Study' },
          { value: 'read', label: 'Read' },
        ]}
        onChange={(v) => {
          close();
          p.onPresentation(v);
        }}
      />
      <p className="qw-chrome-textpanel-hint">
        {p.presentation === 'study' ? 'Study shows verse numbers and notes.' : 'Read quiets the numbers and hides the notes.'}
      </p>
    </div>
  );
}
