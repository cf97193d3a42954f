// The Sync pane's sentences, from the engine's status record.
import type { MergeReport, SyncStatus } from '../client';

/** A time in the engine's milliseconds, in the web view's local format; 0, null or absent is never. */
export function when(ms: number | null | undefined, format: (d: Date) => string = (d) => d.toLocaleString()): string | null {
  if (ms === null || ms === undefined || ms === 0 || !Number.isFinite(ms)) return null;
  return format(new Date(ms));
}

export interface LastSync {
  /** Shown in bold first, when the last attempt failed. */
  error: string | null;
  text: string;
}

export function lastSync(s: Pick<SyncStatus, 'lastError' | 'lastExportAt' | 'lastImportAt'>, format?: (d: Date) => string): LastSync {
  const wrote = when(s.lastExportAt, format);
  const read = when(s.lastImportAt, format);
  if (s.lastError !== null && s.lastError !== undefined && s.lastError !== '') {
    return {
      error: s.lastError,
      text:
        wrote !== null
          ? `It last wrote successfully on ${wrote}. Nothing you have written is lost — your notes are in this app's own database.`
          : 'It has not written successfully yet. Nothing you have written is lost — your notes are in this app’s own database.',
    };
  }
  const parts = [wrote === null ? null : `Wrote ${wrote}.`, read === null ? null : `Read the other devices ${read}.`].filter(
    (p): p is string => p !== null,
  );
  return {
    error: null,
    text: parts.length > 0 ? parts.join(' ') : 'Nothing written yet — the next change you make goes to the folder within a few seconds.',
  };
}

export interface Arrived {
  text: string;
  /** In bold after the text, when files could not be read. */
  rejected: string | null;
}

export function arrived(r: MergeReport): Arrived {
  if (r.filesRead === 0) return { text: 'No other device has written to this folder yet.', rejected: null };
  const text = `${r.highlightsAdded + r.highlightsUpdated} highlights and ${r.notesAdded + r.notesUpdated} notes, from ${r.filesRead} file(s).`;
  const first = r.filesRejected[0];
  const rejected = first === undefined ? null : ` ${r.filesRejected.length} file(s) could not be read: ${first.reason}`;
  return { text, rejected };
}

export function peerName(p: { deviceId: string; deviceName: string }): string {
  return p.deviceName === '' ? `${p.deviceId} (unreadable)` : p.deviceName;
}

export function staleSentence(s: Pick<SyncStatus, 'staleHighlights' | 'staleNotes'>): string | null {
  if (s.staleHighlights <= 0 && s.staleNotes <= 0) return null;
  return `${s.staleHighlights} highlight(s) and ${s.staleNotes} note(s) need attention: the text they were written against has changed, and nothing was moved for them.`;
}
