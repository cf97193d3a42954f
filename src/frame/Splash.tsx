// The splash shows before anything else can load, so its foot line is fixed here.
export const LEGAL_LINE = "Scripture: the Berean Standard Bible, in the public domain.";

export const OPENING_SENTENCE = 'Opening the Berean Standard Bible…';

export function Splash({ status, failure, onRetry }: { status: string; failure?: string | null; onRetry?: () => void }) {
  return (
    <div className="qw-chrome-splash">
      <div className="qw-chrome-splash-mark" aria-hidden="true" />
      <h1 className="qw-chrome-splash-name">Ostrane Bible</h1>
      {failure === undefined || failure === null ? (
        <>
          <div className="zvo-progress-indeterminate" aria-hidden="true" />
          <p className="qw-chrome-splash-status" role="status">
            {status}
          </p>
        </>
      ) : (
        <>
          <p className="qw-chrome-splash-failure" role="alert">
            The reader could not be opened — {failure}
          </p>
          <button type="button" className="zvo-btn zvo-btn-primary qw-chrome-splash-retry" onClick={onRetry}>
            Try again
          </button>
        </>
      )}
      <p className="qw-chrome-splash-legal">{LEGAL_LINE}</p>
    </div>
  );
}
