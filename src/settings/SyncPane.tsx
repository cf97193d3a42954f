import { useEffect, useRef, useState } from 'react';
import { api, pickFolder, type SyncStatus } from '../client';
import { useCommands, useRunCommand } from '../commands/registry';
import { Group, Row } from './Row';
import { arrived, lastSync, peerName, staleSentence } from './sync-text';

type Busy = 'idle' | 'choosing' | 'clearing';

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

function Alert({ children }: { children: string }) {
  return (
    <p className="zvo-alert zvo-alert-error qw-chrome-sync-alert" role="alert">
      {children}
    </p>
  );
}

function run(runCommand: (id: string) => unknown, id: string) {
  Promise.resolve()
    .then(() => runCommand(id))
    .catch((e: unknown) => console.error(`ostrane: ${id} failed`, e));
}

function ExportImport() {
  const offered = new Set(useCommands().map((c) => c.id));
  const runCommand = useRunCommand();
  const exportNotes = offered.has('annotate.exportNotes');
  const markdown = offered.has('annotate.exportMarkdown');
  const markdownBook = offered.has('annotate.exportMarkdownBook');
  const importNotes = offered.has('annotate.importNotes');
  if (!exportNotes && !markdown && !importNotes) return null;
  return (
    <Group title="Export and import">
      {exportNotes && (
        <Row label="Export" description="Every highlight, note, bookmark and group in one file, for a backup or for Ostrane on another device to import.">
          <button type="button" className="zvo-btn" onClick={() => run(runCommand, 'annotate.exportNotes')}>
            Export…
          </button>
        </Row>
      )}
      {markdown && (
        <Row
          label="Export as Markdown"
          description="The same, as a document to read or keep anywhere — each passage under its reference, quoted exactly, with your notes beneath."
        >
          <button type="button" className="zvo-btn" onClick={() => run(runCommand, 'annotate.exportMarkdown')}>
            Export as Markdown…
          </button>
          {markdownBook && (
            <button type="button" className="zvo-btn zvo-btn-ghost" onClick={() => run(runCommand, 'annotate.exportMarkdownBook')}>
              This book only…
            </button>
          )}
        </Row>
      )}
      {importNotes && (
        <Row label="Import" description="Reads an export written by Ostrane and merges it in. Nothing is replaced, and importing the same file twice changes nothing.">
          <button type="button" className="zvo-btn" onClick={() => run(runCommand, 'annotate.importNotes')}>
            Import…
          </button>
        </Row>
      )}
    </Group>
  );
}

export function SyncPane() {
  const [status, setStatus] = useState<SyncStatus | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  // Only a status that could not be read hides the folder's rows; a failed choice or stop keeps them.
  const [unread, setUnread] = useState(false);
  const [busy, setBusy] = useState<Busy>('idle');
  const live = useRef(true);
  const chooseButton = useRef<HTMLButtonElement>(null);
  const refocus = useRef(false);

  // A button disabled while it works drops the keyboard focus to the page (the native chooser
  // takes it meanwhile too); give it back so keys, Escape above all, still reach the dialog.
  useEffect(() => {
    if (busy !== 'idle' || !refocus.current) return;
    refocus.current = false;
    const at = document.activeElement;
    if (at === null || at === document.body || !at.isConnected) chooseButton.current?.focus({ preventScroll: true });
  }, [busy]);

  const read = () =>
    api.getSyncStatus().then(
      (s) => {
        if (!live.current) return;
        setStatus(s);
        setUnread(false);
      },
      (e: unknown) => {
        if (!live.current) return;
        setFailed(messageOf(e));
        setUnread(true);
      },
    );

  useEffect(() => {
    live.current = true;
    void read();
    return () => {
      live.current = false;
    };
    // Read once when shown; later ticks are not followed while the pane stays open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const choose = async () => {
    refocus.current = true;
    setBusy('choosing');
    setRefused(null);
    setFailed(null);
    try {
      const path = await pickFolder();
      if (path === null || !live.current) return;
      const result = await api.setSyncFolder(path);
      if (!live.current) return;
      if (result.status === 'refused') setRefused(result.value.reason);
      else await read();
    } catch (e) {
      if (live.current) setFailed(messageOf(e));
    } finally {
      if (live.current) setBusy('idle');
    }
  };

  const stop = async () => {
    refocus.current = true;
    setBusy('clearing');
    setRefused(null);
    setFailed(null);
    try {
      await api.setSyncFolder(null);
      if (live.current) await read();
    } catch (e) {
      if (live.current) setFailed(messageOf(e));
    } finally {
      if (live.current) setBusy('idle');
    }
  };

  // The folder last read stays named after a failure (a failed stop leaves it in force); the
  // rows about it wait for a status that could be read.
  const folder = status?.folder ?? null;
  const last = status === null ? null : lastSync(status);
  const report = status?.lastReport ?? null;
  const came = report === null ? null : arrived(report);
  const stale = status === null ? null : staleSentence(status);
  return (
    <>
      <Group title="Sync">
        <Row label="Shared folder" description={folder ?? 'Off. Your notes and highlights stay on this device.'}>
          <button ref={chooseButton} type="button" className="zvo-btn" disabled={busy !== 'idle'} onClick={() => void choose()}>
            {busy === 'choosing' ? 'Choosing…' : folder === null ? 'Choose a folder…' : 'Change…'}
          </button>
        </Row>
        {refused !== null && <Alert>{refused}</Alert>}
        {failed !== null && <Alert>{`Sync could not be set up — ${failed}`}</Alert>}
        {folder !== null && !unread && status !== null && last !== null && (
          <>
            <Row label="This device" description={`${status.deviceName} — writes one file of its own and reads every other device's.`} />
            <Row
              label="Last sync"
              description={
                last.error === null ? (
                  last.text
                ) : (
                  <>
                    <strong>{last.error}</strong>
                    <br />
                    {last.text}
                  </>
                )
              }
            />
            {came !== null && (
              <Row
                label="What arrived"
                description={
                  <>
                    {came.text}
                    {came.rejected !== null && <strong>{came.rejected}</strong>}
                  </>
                }
              />
            )}
            <Row
              label="Other devices"
              description={
                status.peers.length === 0 ? (
                  'None yet. Point another device at the same folder.'
                ) : (
                  <ul className="qw-chrome-sync-peers">
                    {status.peers.map((p) => (
                      <li key={p.deviceId}>{peerName(p)}</li>
                    ))}
                  </ul>
                )
              }
            />
            {stale !== null && <p className="zvo-setting-desc qw-chrome-sync-stale">{stale}</p>}
            <Row label="Stop syncing" description="Leaves every file where it is. Nothing is deleted, here or in the folder." danger>
              <button type="button" className="zvo-btn zvo-btn-danger" disabled={busy !== 'idle'} onClick={() => void stop()}>
                Stop syncing
              </button>
            </Row>
          </>
        )}
      </Group>
      <ExportImport />
    </>
  );
}
