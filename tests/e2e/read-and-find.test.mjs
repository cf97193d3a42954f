// Reading and finding in the real window: a reference typed into the palette lands the reader
// on its verse, with the words of Christ marked there and nowhere else in the chapter; search
// corrects a misspelt book and counts what the engine counts.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { bridge, launch, tempHome, until } from './lib/app.mjs';
import { Key, byText, clickWhenReady, openDialog, press, skipTour, typeText } from './lib/ui.mjs';

let app;
before(async () => {
  app = await launch();
  await app.waitForChapter();
  await skipTour(app);
});
after(async () => {
  await app?.close();
});

// Where a verse's first run sits in the reader's viewport, and what the reader says it shows.
const verseInView = (verseId) =>
  app.read((id) => {
    const run = document.querySelector(`.qw-v[data-v="${id}"]`);
    if (!run) return null;
    const r = run.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, height: innerHeight };
  }, verseId);

test('the palette takes "jn 3 16" and the reader lands on John 3:16', async () => {
  await press(app, Key.CONTROL, 'k');
  const palette = await until('the palette', () => openDialog(app));
  assert.equal(palette.name, 'Command palette');
  assert.equal(await app.read(() => document.activeElement?.getAttribute('aria-label')), 'Search commands');
  await typeText(app, 'jn 3 16');
  const row = await until('the reference row', () =>
    app.read(() => {
      const item = [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent.includes('Go to “jn 3 16”'));
      return item ? { selected: item.getAttribute('aria-selected') } : null;
    }),
  );
  assert.equal(row.selected, 'true');
  await app.screenshot('palette');
  await press(app, Key.ENTER);
  await until('the palette to close', async () => (await openDialog(app)) === null);
  const told = await until('the position to be told', () =>
    app.read(() => {
      const runs = [...document.querySelectorAll('section.qw-chapter[data-chapter="43003"] .qw-v[data-v="43003016"]')];
      const text = runs.map((r) => r.textContent).join('');
      return text && document.body.innerText.includes('John 3:16') ? text : null;
    }),
  );
  assert.match(told, /For God so loved the world/);
});

// WebKit has no scroll anchoring: only the surface keeps the landing once John 2 is put in above it.
test(
  'after landing and John 2 arriving above, John 3:16 is in the upper half of the view',
  async () => {
    await until('John 2 above the landing', () => app.read(() => document.querySelector('.qw-slot[data-seq="998"] .qw-chapter[data-chapter="43002"]') !== null));
    await app.screenshot('reader-landed-john-3-16');
    const at = await until(
      'John 3:16 in view',
      async () => {
        const v = await verseInView(43003016);
        return v && v.top >= 0 && v.bottom <= v.height ? v : null;
      },
      { tries: 50 },
    );
    assert.ok(at.top < at.height / 2, `John 3:16 sits at ${at.top} of ${at.height}`);
  },
);

test('the words of Christ are marked in John 3:16 and not in the narration', async () => {
  const marks = await until('the words of Christ', () =>
    app.read(() => {
      const set = CSS.highlights?.get('qw-wj');
      if (!set || set.size === 0) return null;
      const within = (range, id) => {
        const node = range.startContainer.parentElement?.closest('.qw-v');
        return node?.getAttribute('data-v') === String(id);
      };
      // A highlight's ranges are read with forEach: WebKit's Highlight is not spread here.
      const ranges = [];
      set.forEach((r) => ranges.push(r));
      return {
        in16: ranges.filter((r) => within(r, 43003016)).map((r) => r.toString()).join(''),
        narration: ranges.filter((r) => within(r, 43003001) || within(r, 43003002)).length,
      };
    }),
  );
  assert.match(marks.in16, /For God so loved the world/);
  assert.equal(marks.narration, 0);
});

// Opens the search sheet with its key and types into its field.
async function search(words) {
  await press(app, '/');
  await until('the search sheet', async () => (await openDialog(app))?.name === 'Search');
  await until('the search field to hold the focus', () =>
    app.read(() => document.activeElement?.getAttribute('role') === 'combobox'),
  );
  await typeText(app, words);
}

const option = (label) =>
  app.read(
    (l) => [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent.trim() === l) !== undefined,
    label,
  );

test('a reference with a misspelt book offers the correction, which lands on the verse', async () => {
  await search('Jhon 3:16');
  await until('the correction', () => option('Did you mean John 3:16?'));
  await press(app, Key.ESCAPE);
  await until('the sheet to close', async () => (await openDialog(app)) === null);
  // A verse far from the open chapter, so that landing puts in a chapter not on the page yet.
  assert.equal(await app.read(() => document.querySelector('.qw-v[data-v="43010011"]')), null);
  await search('Jhon 10:11');
  await until('the correction', () => option('Did you mean John 10:11?'));
  await clickWhenReady(() => app.driver.findElement(byText('button', 'Did you mean John 10:11?')));
  const landed = await until('the sheet to close and John 10:11 to be shown', async () =>
    (await openDialog(app)) === null &&
    app.read(() =>
      [...document.querySelectorAll('section.qw-chapter[data-chapter="43010"] .qw-v[data-v="43010011"]')].map((r) => r.textContent).join(''),
    ),
  );
  assert.match(landed, /good shepherd/i);
});

test('search "love" counts the same verses as the engine', async () => {
  const [answer] = bridge(tempHome('search-engine'), [
    { cmd: 'searchVerses', args: { q: 'love', sort: 'canonical', offset: 0, limit: 1, book: null, wholeWords: false } },
  ]);
  const total = answer.ok?.total;
  assert.ok(Number.isInteger(total) && total > 1, JSON.stringify(answer));

  await search('love');
  const heading = await until('the verse hits', () =>
    app.read(() => document.querySelector('[role="group"][aria-label="Verses"] .qw-chrome-search-n')?.textContent.trim()),
  );
  assert.equal(Number(heading), total);
  await app.screenshot('search-sheet');
  await clickWhenReady(() => app.driver.findElement(byText('button', `See all ${total} matches`)));
  const line = await until('the search screen\'s count', () =>
    app.read(() => document.querySelector('.qw-chrome-search-screen[data-search-state="results"] .qw-chrome-search-count')?.textContent.trim()),
  );
  assert.equal(line, `${total} verses`);
  await app.screenshot('search');
});

test('nothing was written to standard error as an error line', () => {
  assert.deepEqual(app.errorLines(), []);
});
