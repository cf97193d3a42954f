import './styles/index.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { initApi } from './client';
import { App } from './App';

const root = document.getElementById('root');
if (root !== null) {
  initApi().catch((e: unknown) => console.error('ostrane: the command client could not start', e));
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
