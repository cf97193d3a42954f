export { ApiError, toApiError, type CoreErrorShape } from './errors';
export {
  call,
  callShell,
  createShellClient,
  isInsideShell,
  SHELL_COMMANDS,
  type OstraneApi,
  type OstraneEvent,
  type ShellCommand,
  type VerseId,
  type VerseRangeArg,
} from './api';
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
