// The chrome's way to run a command of the registry; the frame installs the registry's runner.
type Runner = (id: string) => unknown;

let runner: Runner | null = null;

export function setChromeCommandRunner(next: Runner | null): void {
  runner = next;
}

/** Runs a command; rejects when no runner is installed, so callers log the failure. */
export function runChromeCommand(id: string): Promise<unknown> {
  if (runner === null) return Promise.reject(new Error(`${id} cannot run: the command registry is not mounted`));
  return Promise.resolve(runner(id));
}
