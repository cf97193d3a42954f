// First: React's scheduler takes its way of posting work when it loads.
import './shared/post-task';
import './styles/index.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { TopicsWindow } from './frame/screens';
import { startWindow } from './frame/window-kind';

const root = document.getElementById('root');
if (root !== null) {
  void startWindow().then((kind) => {
    createRoot(root).render(
      <StrictMode>
        {kind.kind === 'topics' ? <TopicsWindow /> : <App passageVerse={kind.kind === 'passage' ? kind.verseId : null} />}
      </StrictMode>,
    );
  });
}
