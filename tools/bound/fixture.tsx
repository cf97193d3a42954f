// A page that uses React through named imports: a counter whose label is drawn through a portal.
import { useState } from 'react';
import { createPortal, flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';

function Counter({ into }: { into: HTMLElement }) {
  const [n, setN] = useState(0);
  return (
    <button type="button" onClick={() => setN((v) => v + 1)}>
      {createPortal(<span>count {n}</span>, into)}
    </button>
  );
}

export function mount(root: HTMLElement, label: HTMLElement): { click: () => void } {
  flushSync(() => createRoot(root).render(<Counter into={label} />));
  return {
    click: () => flushSync(() => root.querySelector('button')?.click()),
  };
}
