// The mount point of the front end. The application frame takes this place.
export function App() {
  return <div className="qw-chrome" data-testid="app" />;
}
