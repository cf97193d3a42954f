import { Component, type ErrorInfo, type ReactNode } from 'react';

interface State {
  error: Error | null;
}

/** A screen that fails to render gives this page; it stays until the application restarts. */
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  override state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(_error: unknown, info: ErrorInfo): void {
    console.error('Ostrane Bible: a surface failed to render', info.componentStack);
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (error === null) return this.props.children;
    return (
      <div className="zvo-errorpage" role="alert">
        <h2 className="zvo-errorpage-title">This part of the app could not be shown</h2>
        <p className="zvo-errorpage-msg">
          Nothing was changed and nothing was sent anywhere. Restart the app; if it happens again, the message below identifies where it failed.
        </p>
        <pre className="zvo-errorpage-code">{error.message}</pre>
      </div>
    );
  }
}
