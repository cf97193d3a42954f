export { ApiError, toApiError, type CoreErrorShape } from './errors';
export {
  call,
  callByName,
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
  peekApi,
  setApi,
  subscribeMenuCommands,
  subscribeOstraneEvents,
  type EventSource,
  type OstraneEventListener,
} from './client';
export type * from './commands';
export type { EarlyAnswer, Settled } from './early';
export { ApiGate, useApiStart, type ApiGateProps, type ApiStart } from './gate';
export {
  getCapabilities,
  hasWindowApi,
  isTopicsWindowAddress,
  loadPrefsChecked,
  loadPrefsRaw,
  minimizeThisWindow,
  openExternally,
  openWindow,
  passageWindowVerseId,
  pickFolder,
  pickOpenPath,
  pickSavePath,
  platformName,
  PREFS_FILE,
  printPage,
  savePrefRaw,
  setBackConsumable,
  shareText,
  syncMenuEnabled,
  syncMenuShortcuts,
  takeStartPrefs,
  toggleMaximizeThisWindow,
  type Capabilities,
  type PlatformName,
  type WindowRequest,
} from './shell';
