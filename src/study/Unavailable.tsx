/** The one sentence for a member this build lacks: a fact, nothing else. */
export function Unavailable({ what }: { what: string }) {
  return (
    <p className="qw-chrome-study-unavailable" data-study-state="unavailable">
      {`${what} is not available in this build.`}
    </p>
  );
}
