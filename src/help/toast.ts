// Where the pages of Help and About send a toast; the frame installs its own at mount.
export type Toast = (kind: 'error' | 'warning' | 'info', message: string) => void;

let current: Toast | null = null;

export function setChromeToast(next: Toast | null): () => void {
  const before = current;
  current = next;
  return () => {
    current = before;
  };
}

export function chromeToast(): Toast | null {
  return current;
}
