import { Icon, type IconName } from './Icon';

export interface ThumbBarProps {
  onBooks?: () => void;
  onSearch: () => void;
  onLibrary: () => void;
  onTopics: () => void;
  inTopics: boolean;
  inert?: boolean;
}

function Item({ item, icon, word, onClick, current }: { item: string; icon: IconName; word: string; onClick?: () => void; current?: boolean }) {
  return (
    <button type="button" className="qw-chrome-thumb" data-item={item} disabled={onClick === undefined} aria-current={current === true ? 'page' : undefined} onClick={onClick}>
      <Icon name={icon} />
      <span className="qw-chrome-thumb-word">{word}</span>
    </button>
  );
}

export function ThumbBar(p: ThumbBarProps) {
  return (
    <nav aria-label="Go to" className="qw-chrome-thumbbar" inert={p.inert === true ? true : undefined}>
      <Item item="books" icon="book" word="Books" onClick={p.onBooks} />
      <Item item="search" icon="search" word="Search" onClick={p.onSearch} />
      <Item item="library" icon="bookmark" word="Library" onClick={p.onLibrary} />
      <Item item="topics" icon="topics" word="Topics" onClick={p.onTopics} current={p.inTopics} />
    </nav>
  );
}
