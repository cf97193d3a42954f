/** The one sentence for a member this build lacks: a fact, nothing else. */
export function Unavailable({ what, inline = false }: { what: string; inline?: boolean }) {
  const Tag = inline ? 'span' : 'p';
  return (
    <Tag className="qw-chrome-study-unavailable" data-study-state="unavailable" role="status">
      {`${what} is not available in this build.`}
    </Tag>
  );
}
