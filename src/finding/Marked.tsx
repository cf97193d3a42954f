import type { Span } from '../client/records';
import { rangePieces, wordPieces, type Piece } from './marks';

function Pieces({ pieces }: { pieces: Piece[] }) {
  return (
    <>
      {pieces.map((p, i) =>
        p.mark ? (
          <mark key={i} className="qw-chrome-hit-match">
            {p.text}
          </mark>
        ) : (
          <span key={i}>{p.text}</span>
        ),
      )}
    </>
  );
}

/** A hit's text with its spans marked (as text nodes, never markup). */
export function markRanges(text: string, spans: readonly Span[]) {
  return <Pieces pieces={rangePieces(text, spans)} />;
}

/** A topic path with the typed words marked. */
export function markWords(text: string, query: string) {
  return <Pieces pieces={wordPieces(text, query)} />;
}
