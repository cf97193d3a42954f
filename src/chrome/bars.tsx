// The bars as the frame mounts them: each reads the frame's state and hands its actions on.
import { useOffered, useRunCommand } from '../commands/registry';
import { useApp } from '../shared/app-state';
import { useReaderPlace } from '../shared/frame-context';
import { useCompactLayout } from '../shared/layout';
import { usePrefs, useScriptureSize } from '../shared/prefs-provider';
import { AppBar } from './AppBar';
import { StatusStrip } from './StatusStrip';
import { ThumbBar } from './ThumbBar';

function useBarActions() {
  const { view, setView, setOverlay } = useApp();
  // The place only: the bars do not render again when the cursor or the selection moves.
  const { controller, snapshot } = useReaderPlace();
  const { prefs, setPref, effectiveMode } = usePrefs();
  const { size, step } = useScriptureSize();
  const canPick = useOffered('bible.books');
  const runCommand = useRunCommand();
  return {
    view,
    size,
    step,
    position: snapshot.referenceText,
    presentation: prefs['read.presentation'],
    setPresentation: (p: 'study' | 'read') => setPref('read.presentation', p),
    mode: effectiveMode,
    toggleMode: () => setPref('theme.mode', effectiveMode === 'dark' ? 'light' : 'dark'),
    topics: () => void runCommand('view.topics'),
    library: () => void runCommand('bookmark.list'),
    search: () => setOverlay({ kind: 'search', mode: 'search' }),
    navigate: canPick ? () => void runCommand('bible.books') : undefined,
    // From another view, the picker opens over the reader when the reader can go to a verse.
    books: canPick
      ? () => void runCommand('bible.books')
      : view !== 'reader' && controller !== null
        ? () => {
            setView('reader');
            setOverlay({ kind: 'picker' });
          }
        : undefined,
    help: () => setOverlay({ kind: 'help' }),
    settings: () => setOverlay({ kind: 'settings' }),
    palette: () => setOverlay({ kind: 'palette' }),
    focus: view === 'reader' ? () => void runCommand('view.focus') : undefined,
  };
}

export function AppBarSlot() {
  const a = useBarActions();
  const compact = useCompactLayout();
  const reference = a.view === 'topics' ? 'Topics' : a.view === 'search' ? 'Search Results' : a.position;
  return (
    <AppBar
      reference={reference}
      mode={a.mode}
      onTopics={a.topics}
      onSearch={a.search}
      {...(a.navigate === undefined ? {} : { onNavigate: a.navigate })}
      onHelp={a.help}
      onBookmarks={a.library}
      onSettings={a.settings}
      onPalette={a.palette}
      onToggleMode={a.toggleMode}
      presentation={a.presentation}
      onPresentation={a.setPresentation}
      {...(a.focus === undefined ? {} : { onFocus: a.focus })}
      onStepSize={a.step}
      compact={compact}
    />
  );
}

export function StatusStripSlot() {
  const a = useBarActions();
  return <StatusStrip position={a.position} presentation={a.presentation} size={a.size} onPresentation={a.setPresentation} onStepSize={a.step} />;
}

export function ThumbBarSlot() {
  const a = useBarActions();
  return <ThumbBar {...(a.books === undefined ? {} : { onBooks: a.books })} onSearch={a.search} onLibrary={a.library} onTopics={a.topics} inTopics={a.view === 'topics'} />;
}
