export { ApiError, toApiError, type CoreErrorShape } from './errors';
export {
  call,
  callShell,
  createShellClient,
  isInsideShell,
  SHELL_COMMANDS,
  type CallFn,
  type OstraneApi,
  type ShellCommand,
} from './api';
export type * from './records';
export {
  api,
  currentEventSource,
  currentWindowLabel,
  getApi,
  initApi,
  setApi,
  subscribeMenuCommands,
  subscribeOstraneEvents,
  type EventSource,
  type OstraneEventListener,
} from './client';
export * from './shell';
