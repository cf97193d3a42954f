import { useEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useCoarsePointer } from '../shared/layout';
import { Icon } from './Icon';
import { lazyScreen } from '../shared/lazy-screen';
import { useKeyedName } from './names';

export type Presentation = 'study' | 'read';

export interface AppBarProps {
  reference: string | null;
  mode: 'light' | 'dark';
  onTopics: () => void;
  onSearch: () => void;
  onNavigate?: () => void;
  onHelp: () => void;
  onBookmarks: () => void;
  onSettings: () => void;
  onPalette: () => void;
  onToggleMode: () => void;
  presentation: Presentation;
  onPresentation: (p: Presentation) => void;
  onFocus?: () => void;
  onStepSize: (direction: -1 | 0 | 1) => void;
  compact: boolean;
  inert?: boolean;
}

type Open = null | 'menu' | 'text';

/** What the bar's two panels are given: the element the outside-press test spares, and the bar's own actions. */
export interface AppBarPanelProps {
  panelRef: RefObject<HTMLDivElement | null>;
  close: () => void;
  bar: AppBarProps;
  coarse: boolean;
}

// The panels open only on a press: their code loads then, or at idle, and a press made before it
// arrived opens its panel once it has.
export const MorePanel = lazyScreen(() => import('./AppBarPanels').then((m) => m.MorePanel), { fallback: null });
export const TextPanel = lazyScreen(() => import('./AppBarPanels').then((m) => m.TextPanel), { fallback: null });

function IconButton({ icon, name, tip, className, item, onClick, extra }: { icon: Parameters<typeof Icon>[0]['name']; name: string; tip: string; className: string; item?: string; onClick: () => void; extra?: Record<string, unknown> }) {
  return (
    <button type="button" className={`zvo-iconbtn ${className}`} aria-label={name} title={tip} data-appbar-item={item} onClick={onClick} {...extra}>
      <Icon name={icon} />
    </button>
  );
}

export function AppBar(p: AppBarProps) {
  const keyedName = useKeyedName();
  const coarse = useCoarsePointer();
  const [open, setOpen] = useState<Open>(null);
  const panel = useRef<HTMLDivElement>(null);
  const close = () => setOpen(null);

  // Aa and More belong to the compact bar: widening the window out of it puts them away.
  const wasCompact = useRef(p.compact);
  useEffect(() => {
    if (wasCompact.current && !p.compact) setOpen(null);
    wasCompact.current = p.compact;
  }, [p.compact]);

  useEffect(() => {
    if (open === null) return;
    const onPress = (e: PointerEvent) => {
      const t = e.target;
      if (t instanceof Node && panel.current?.contains(t)) return;
      if (t instanceof Element && t.closest('.qw-chrome-overflow-scrim, .qw-chrome-panel-toggle') !== null) return;
      setOpen(null);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      e.preventDefault();
      setOpen(null);
    };
    document.addEventListener('pointerdown', onPress, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPress, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const toggle = (which: 'menu' | 'text') => (e: { stopPropagation: () => void }) => {
    e.stopPropagation();
    setOpen((now) => (now === which ? null : which));
  };
  const dark = p.mode === 'dark';
  const showNav = p.onNavigate !== undefined || p.reference !== null;

  const panelProps = { panelRef: panel, close, bar: p, coarse };
  const dropdown: ReactNode = open === 'menu' ? <MorePanel {...panelProps} /> : open === 'text' ? <TextPanel {...panelProps} /> : null;

  return (
    // The scrim lives on the body: a sliding bar's transform would otherwise confine it.
    <header className="zvo-appbar qw-chrome-appbar" data-compact={p.compact ? 'true' : undefined} inert={p.inert === true ? true : undefined}>
      <div className="qw-chrome-title">
        <span className="zvo-node" aria-hidden="true" />
        <span className="qw-chrome-appname">Ostrane Bible</span>
      </div>
      {showNav && (
        <button
          type="button"
          className="zvo-appbar-context qw-chrome-nav"
          aria-label={keyedName('Books & Chapters', 'bible.books', coarse)}
          title="Books & Chapters"
          aria-haspopup="dialog"
          disabled={p.onNavigate === undefined}
          data-caret={p.onNavigate === undefined ? 'hidden' : undefined}
          onClick={p.onNavigate}
        >
          <span className="qw-chrome-nav-text">{p.reference ?? 'Books & Chapters'}</span>
          <Icon name="chevron" className="zvo-icon zvo-icon-sm qw-chrome-nav-caret" />
        </button>
      )}
      <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-action-topics" onClick={p.onTopics}>
        Topics
      </button>
      <IconButton icon="search" name={keyedName('Search', 'search.open', coarse)} tip="Search" className="qw-chrome-action-search" onClick={p.onSearch} />
      <IconButton icon="bookmark" name={keyedName('Library', 'bookmark.list', coarse)} tip="Library" className="qw-chrome-action-bookmarks" onClick={p.onBookmarks} />
      <span className="qw-chrome-spacer" />
      {p.compact && (
        <button
          type="button"
          className="zvo-btn zvo-btn-ghost qw-chrome-action-text qw-chrome-panel-toggle"
          aria-label="Text size and layout"
          title="Text size and layout"
          aria-haspopup="true"
          aria-expanded={open === 'text'}
          onClick={toggle('text')}
        >
          Aa
        </button>
      )}
      <IconButton
        icon={dark ? 'sun' : 'moon'}
        name={dark ? 'Switch to light mode' : 'Switch to dark mode'}
        tip={dark ? 'Light mode' : 'Dark mode'}
        className="zvo-action-mode"
        item="mode"
        onClick={p.onToggleMode}
      />
      <IconButton icon="help" name={keyedName('Help', 'app.help', coarse)} tip="Help" className="zvo-action-help" item="help" onClick={p.onHelp} />
      <IconButton icon="settings" name={keyedName('Settings', 'app.settings', coarse)} tip="Settings" className="zvo-action-settings" item="settings" onClick={p.onSettings} />
      <IconButton icon="command" name={keyedName('Command palette', 'app.palette', coarse)} tip="Command palette" className="zvo-action-palette" item="palette" onClick={p.onPalette} />
      <button
        type="button"
        className="zvo-iconbtn zvo-appbar-overflow qw-chrome-panel-toggle"
        aria-label="More"
        title="More"
        aria-haspopup="menu"
        aria-expanded={open === 'menu'}
        data-appbar-item="overflow"
        onClick={toggle('menu')}
      >
        <Icon name="menu" />
      </button>
      {open !== null &&
        createPortal(
        <div
          className="qw-chrome-overflow-scrim"
          aria-hidden="true"
          onPointerDown={(e) => {
            // Swallow the press so the tap that dismisses never reaches a verse beneath.
            e.preventDefault();
            e.stopPropagation();
          }}
          onPointerUp={(e) => {
            e.stopPropagation();
            close();
          }}
          onClick={(e) => e.stopPropagation()}
        />,
          document.body,
        )}
      {dropdown}
    </header>
  );
}
