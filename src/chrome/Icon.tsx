// The line icons of the chrome: one path each on a 24 px grid, drawn in the text colour.

export type IconName =
  | 'help'
  | 'settings'
  | 'command'
  | 'chevron'
  | 'moon'
  | 'sun'
  | 'search'
  | 'close'
  | 'external'
  | 'bookmark'
  | 'menu'
  | 'book'
  | 'topics';

// The gear: eight teeth around the centre (outer radius 9.5, root radius 7), its hub a circle of radius 3.
function gear(): string {
  const point = (r: number, deg: number) => {
    const a = (deg * Math.PI) / 180;
    return `${(12 + r * Math.cos(a)).toFixed(2)} ${(12 + r * Math.sin(a)).toFixed(2)}`;
  };
  const parts: string[] = [];
  for (let i = 0; i < 8; i += 1) {
    const c = i * 45;
    parts.push(`${i === 0 ? 'M' : 'L'}${point(7, c - 16)}`, `L${point(9.5, c - 10)}`, `L${point(9.5, c + 10)}`, `L${point(7, c + 16)}`);
  }
  return `${parts.join(' ')} Z M15 12a3 3 0 1 1-6 0a3 3 0 1 1 6 0Z`;
}

export const ICON_PATHS: Readonly<Record<IconName, string>> = {
  help: 'M21 12a9 9 0 1 1-18 0a9 9 0 1 1 18 0Z M9.6 9.4a2.5 2.5 0 1 1 3.6 2.3c-.7.35-1.2.9-1.2 1.7v.6 M12 17.2v.1',
  settings: gear(),
  command:
    'M9 9h6v6H9Z M9 9V6a3 3 0 1 0-3 3Z M15 9V6a3 3 0 1 1 3 3Z M15 15v3a3 3 0 1 0 3-3Z M9 15v3a3 3 0 1 1-3-3Z',
  chevron: 'M9 6l6 6-6 6',
  moon: 'M20 14.6A8.2 8.2 0 1 1 9.4 4a6.6 6.6 0 0 0 10.6 10.6Z',
  sun: 'M17 12a5 5 0 1 1-10 0a5 5 0 1 1 10 0Z M12 2v2.5 M12 19.5V22 M2 12h2.5 M19.5 12H22 M4.9 4.9l1.8 1.8 M17.3 17.3l1.8 1.8 M4.9 19.1l1.8-1.8 M17.3 6.7l1.8-1.8',
  search: 'M18.5 10.5a8 8 0 1 1-16 0a8 8 0 1 1 16 0Z M16.2 16.2L21.5 21.5',
  close: 'M6 6L18 18 M18 6L6 18',
  external: 'M10 5H6a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2v-4 M14 4h6v6 M20 4l-9 9',
  bookmark: 'M6 3H18V21L12 16L6 21Z',
  menu: 'M4 6H20 M4 12H20 M4 18H20',
  book: 'M12 7v13 M12 7C10 5.6 7.2 5 3 5v13c4.2 0 7 .6 9 2 M12 7c2-1.4 4.8-2 9-2v13c-4.2 0-7 .6-9 2',
  topics: 'M9 6H20 M9 12H20 M9 18H20 M4.5 6v.01 M4.5 12v.01 M4.5 18v.01',
};

export function Icon({ name, className = 'zvo-icon' }: { name: IconName; className?: string }) {
  return (
    <svg
      className={className}
      viewBox="0 0 24 24"
      aria-hidden="true"
      focusable="false"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      data-icon={name}
    >
      <path d={ICON_PATHS[name]} />
    </svg>
  );
}
