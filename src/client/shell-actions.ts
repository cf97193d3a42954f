// The bodies of the window and file calls a user's action makes: the choosers, printing, the
// opener, sharing and the window's own buttons. shell.ts loads them with the first such call.
import { ApiError, toApiError } from './errors';
import { nativeApi, type NativeDialogFilter } from './native';
import { getCapabilities } from './shell';

function paths(answer: unknown): string[] | null {
  if (typeof answer === 'string') return [answer];
  if (Array.isArray(answer)) {
    const list = answer.filter((p): p is string => typeof p === 'string');
    return list.length > 0 ? list : null;
  }
  return null;
}

export async function pickSavePath(defaultName?: string): Promise<string | null> {
  const native = nativeApi();
  if (native === null) return null;
  const answer = await native.dialog
    .save(defaultName === undefined ? {} : { defaultPath: defaultName })
    .catch((e: unknown) => {
      throw toApiError(e);
    });
  return typeof answer === 'string' ? answer : null;
}

export async function pickOpenPath(
  options: { multiple?: boolean; filters?: NativeDialogFilter[] } = {},
): Promise<string[] | null> {
  const native = nativeApi();
  if (native === null) return null;
  const request: { multiple: boolean; filters?: NativeDialogFilter[] } = { multiple: options.multiple ?? false };
  if (options.filters !== undefined) request.filters = options.filters;
  const answer = await native.dialog.open(request).catch((e: unknown) => {
    throw toApiError(e);
  });
  return paths(answer);
}

export async function pickFolder(): Promise<string | null> {
  const native = nativeApi();
  if (native === null || !getCapabilities().folderPicker) return null;
  const answer = await native.dialog.open({ directory: true, multiple: false }).catch((e: unknown) => {
    throw toApiError(e);
  });
  return paths(answer)?.[0] ?? null;
}

export async function printPage(): Promise<void> {
  const native = nativeApi();
  if (native === null || !getCapabilities().print) {
    throw new ApiError('unavailable', 'Cannot print: this build has no print — gate on getCapabilities().print');
  }
  try {
    await native.webview.print();
  } catch (e) {
    throw toApiError(e);
  }
}

export async function openExternally(url: string): Promise<void> {
  const native = nativeApi();
  if (native === null || !getCapabilities().openExternal) {
    throw new ApiError('unavailable', `Cannot open ${url}: this build has no OS opener.`);
  }
  try {
    await native.opener.openUrl(url);
  } catch (e) {
    throw toApiError(e);
  }
}

// Linux has no share sheet; the text and anchor are never used here.
export async function shareText(_text: string, _anchor?: unknown): Promise<void> {
  throw new ApiError('unavailable', 'Cannot share: this build has no share sheet — gate on getCapabilities().share');
}

/** The window's own buttons; a refusal leaves the window as it is. */
async function windowCall(op: 'minimize' | 'toggleMaximize'): Promise<void> {
  const native = nativeApi();
  if (native === null) return;
  try {
    await native.window[op]();
  } catch {
    // The window stays as it is.
  }
}

export const minimizeThisWindow = (): Promise<void> => windowCall('minimize');
export const toggleMaximizeThisWindow = (): Promise<void> => windowCall('toggleMaximize');
