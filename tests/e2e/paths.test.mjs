// Paths from the page: a path that page script makes up is refused by the commands that write,
// read or sync, and the same path chosen in the window's own dialog is taken. Page script here
// acts on purpose: it stands in for a script that found its way into the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { bridge, tempHome, until } from './lib/app.mjs';
import { oneProgram } from './lib/scenario.mjs';
import { answerChooser, runFromPalette } from './lib/ui.mjs';

let app;
const {
  folders: [out],
} = oneProgram('paths', { folders: 1, started: (a) => (app = a) });

// A command invoked by page script itself, with the path it names.
const fromPage = (name, args) =>
  app.driver.executeAsyncScript(
    (n, a, done) => window.__OSTRANE__.invoke(n, a).then((ok) => done({ ok }), (err) => done({ err })),
    name,
    args,
  );
const toastText = () => app.read(() => document.querySelector('.qw-chrome-toasts')?.innerText ?? '');

test('a path page script made is refused; chosen in the Save dialog it is written, and only for saving', async () => {
  const file = path.join(out, 'annotations.json');
  assert.deepEqual(await fromPage('exportAnnotations', { path: file }), {
    err: `Ostrane writes an export only to a file chosen in this window's Save dialog, and ${file} was not chosen there.`,
  });
  assert.deepEqual(await fromPage('exportMarkdown', { path: file, currentBook: false }), {
    err: `Ostrane writes an export only to a file chosen in this window's Save dialog, and ${file} was not chosen there.`,
  });
  assert.equal(fs.existsSync(file), false);

  await answerChooser(app, () => runFromPalette(app, 'annotate.exportNotes', 'Export Notes'), file);
  await until('the export to be told', async () => /Exported 0 highlights, 0 notes and 0 bookmarks\./.test(await toastText()));
  assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).format, 'ostrane-annotations');
  // What was chosen to be written is not thereby open to reading.
  assert.deepEqual(await fromPage('importAnnotations', { path: file }), {
    err: `Ostrane imports only a file chosen in this window's Open dialog, and ${file} was not chosen there.`,
  });
  assert.deepEqual(app.errorLines(), []);
});

// Another device's export holding one highlight, written by the engine for a Save path granted
// to its session.
function otherDevicesExport() {
  const scratch = tempHome('paths-peer');
  const file = path.join(out, 'phone.json');
  const answers = bridge(path.join(scratch, 'data'), [
    { cmd: 'setHighlight', args: { args: { startVerseId: 43003016, endVerseId: 43003016, color: 'amber' } } },
    { grant: 'save', path: file },
    { cmd: 'exportAnnotations', args: { path: file } },
  ]).filter((l) => l.event === undefined);
  fs.rmSync(scratch, { recursive: true, force: true });
  assert.ok(answers.every((a) => a.err === undefined), JSON.stringify(answers));
  return file;
}

test('a file page script names is not imported; chosen in the Open dialog it is', async () => {
  const file = otherDevicesExport();
  assert.deepEqual(await fromPage('importAnnotations', { path: file }), {
    err: `Ostrane imports only a file chosen in this window's Open dialog, and ${file} was not chosen there.`,
  });
  await answerChooser(app, () => runFromPalette(app, 'annotate.importNotes', 'Import Notes'), file);
  await until('the import to be told', async () => /Merged 1 highlights and 0 notes\./.test(await toastText()));
  // Chosen once, the same window may read it again: nothing is new the second time.
  const again = await fromPage('importAnnotations', { path: file });
  assert.deepEqual([again.ok?.filesRead, again.ok?.highlightsAdded], [1, 0], JSON.stringify(again));
  assert.deepEqual(app.errorLines(), []);
});

test('a sync folder page script names is refused, and no folder is taken', async () => {
  assert.deepEqual(await fromPage('setSyncFolder', { path: out }), {
    err: `Ostrane syncs only with a folder chosen in this window's folder dialog, and ${out} was not chosen there.`,
  });
  const status = await fromPage('getSyncStatus', {});
  assert.ok(status.ok, JSON.stringify(status));
  assert.ok(!JSON.stringify(status.ok).includes(out), JSON.stringify(status.ok));
  assert.deepEqual(app.errorLines(), []);
});
