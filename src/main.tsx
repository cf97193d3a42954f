import './styles/index.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { startWindow } from './frame/window-kind';

const root = document.getElementById('root');
if (root !== null) {
  void startWindow().then((kind) => {
    createRoot(root).render(
      <StrictMode>
        {kind.kind === 'topics' && kind.root !== undefined ? <kind.root /> : <App passageVerse={kind.kind === 'passage' ? kind.verseId : null} />}
      </StrictMode>,
    );
  });
}
