// First start on the built content: the data folder, the first place with its heading and
// footnote markers, the window's title and menu bar, and a quiet standard error.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { TITLE, launch, tempHome, until, xdotool } from './lib/app.mjs';
import { menu, openDialog, skipTour } from './lib/ui.mjs';

let app;
before(async () => {
  const home = tempHome('first');
  assert.equal(fs.existsSync(path.join(home, 'app.ostrane.BibleApp')), false);
  app = await launch({ home });
  await app.waitForChapter();
});
after(async () => {
  await app?.close();
});

test('the data folder is made with the store and the verification cache', async () => {
  await until('the store', () => fs.existsSync(path.join(app.dataDir, 'ostrane.sqlite')));
  await until('the cache', () => fs.existsSync(path.join(app.dataDir, 'content-verified.json')));
  assert.ok(fs.statSync(app.dataDir).isDirectory());
});

test('the reader opens on Genesis 1 with its heading and footnote markers', async () => {
  const first = await app.read(() => {
    const chapter = document.querySelector('section.qw-chapter');
    return {
      chapter: chapter?.getAttribute('data-chapter'),
      mark: chapter?.querySelector('.qw-chapter-mark')?.textContent,
      headings: [...(chapter?.querySelectorAll('h3') ?? [])].map((h) => h.textContent),
      markers: [...(chapter?.querySelectorAll('a.qw-fnref') ?? [])].map((a) => a.getAttribute('aria-label')),
      firstVerse: [...(chapter?.querySelectorAll('.qw-v[data-v="1001001"]') ?? [])].map((v) => v.textContent).join(''),
    };
  });
  assert.equal(first.chapter, '1001');
  assert.equal(first.mark, 'Genesis 1');
  assert.equal(first.headings[0], 'The Creation');
  assert.ok(first.headings.includes('The First Day'), first.headings.join(' | '));
  assert.ok(first.markers.length >= 3, `markers: ${first.markers}`);
  assert.equal(first.markers[0], 'Footnote a');
  assert.match(first.firstVerse, /In the beginning God created the heavens and the earth\./);
});

test("the window carries the app's title and the menu bar works", async () => {
  await skipTour(app);
  const w = app.xWindow();
  assert.equal(xdotool('getwindowname', w), TITLE);
  // The menu bar sits above the page: the window is taller than the view.
  const geometry = xdotool('getwindowgeometry', '--shell', w);
  const height = Number(/HEIGHT=(\d+)/.exec(geometry)[1]);
  const inner = await app.read(() => innerHeight);
  assert.ok(height - inner >= 16, `window ${height}, page ${inner}`);
  // Help is the last menu; its last item opens About.
  await menu(app, ['Left'], ['Up']);
  const about = await until('About', async () => {
    const d = await openDialog(app);
    return d && /The Scripture text/.test(d.text) ? d : null;
  });
  assert.match(about.text, /Ostrane Bible/);
  await app.screenshot('about');
});

test('nothing was written to standard error as an error line', async () => {
  assert.deepEqual(app.errorLines(), []);
});
