// Figures of the real program on the bench build (no sanitizers), run by ./dev bench under an X
// server of its own: cold start to the first painted chapter, memory of the program with its web
// processes, a chapter turn from the key press to the next chapter painted, and the program's
// size. Prints one table with each figure beside its target.
import fs from 'node:fs';
import path from 'node:path';
import { PROGRAM, launch, tempHome, until } from './lib/app.mjs';
import { Key, openDialog, press, skipTour, typeText } from './lib/ui.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const CLK_TCK = 100; // USER_HZ on Linux

// When the process started, in epoch milliseconds (to the kernel's tick).
function processStartEpochMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const startTicks = Number(fields[19]);
  const uptime = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return Date.now() - (uptime - startTicks / CLK_TCK) * 1000;
}

// From the program's start to the page's own mark of the first chapter painted, and the two
// parts of it: until the page's navigation began (the program, its web processes) and after.
async function coldStart(home) {
  const app = await launch({ home });
  try {
    await app.waitForChapter();
    const start = processStartEpochMs(app.programPid());
    const { origin, mark, tour } = await app.read(() => ({
      origin: performance.timeOrigin,
      mark: performance.getEntriesByName('ostrane:first-chapter')[0].startTime,
      tour: document.querySelector('[aria-label="Tour"]') !== null,
    }));
    return { total: origin + mark - start, native: origin - start, page: mark, tour };
  } finally {
    await app.close();
  }
}

async function chapterTurns(app, n) {
  const times = [];
  for (let i = 0; i < n; i++) {
    const before = await app.read(() => {
      const secs = [...document.querySelectorAll('section.qw-chapter')];
      const top = secs.find((s) => s.getBoundingClientRect().bottom > 60);
      window.__turn = { start: null };
      addEventListener('keydown', (e) => (window.__turn.start ??= e.timeStamp), { capture: true, once: true });
      return Number(top?.getAttribute('data-chapter'));
    });
    const next = before + 1;
    await press(app, Key.ARROW_RIGHT);
    const ms = await app.driver.executeAsyncScript(
      (want, done) => {
        const seen = () => {
          const s = document.querySelector(`section.qw-chapter[data-chapter="${want}"]`);
          if (!s) return false;
          const r = s.getBoundingClientRect();
          return r.top > -4 && r.top < innerHeight / 2;
        };
        const frame = () => {
          if (window.__turn.start !== null && seen()) {
            // The frame after the one that shows it has been painted.
            requestAnimationFrame(() => done(performance.now() - window.__turn.start));
          } else requestAnimationFrame(frame);
        };
        frame();
      },
      next,
    );
    times.push(ms);
  }
  return times;
}

async function main() {
  if (!fs.existsSync(PROGRAM)) throw new Error(`no program at ${PROGRAM}`);
  const rows = [];
  const row = (name, value, unit, target) => rows.push({ name, value, unit, target });

  // First starts, each on a data folder of its own (no verification cache yet).
  const firsts = [];
  for (let i = 0; i < 5; i++) firsts.push(await coldStart(tempHome('bench-first')));
  row('first start to first chapter (no cache), median of 5', median(firsts.map((r) => r.total)), 'ms', '');

  // Warm: a returning reader's data folder, whose cache the first run wrote and whose tour was put away.
  const home = tempHome('bench-warm');
  const first = await launch({ home });
  try {
    await first.waitForChapter();
    await skipTour(first);
  } finally {
    await first.close();
  }
  const warm = [];
  for (let i = 0; i < 10; i++) warm.push(await coldStart(home));
  row('cold start to first chapter (warm cache), median of 10', median(warm.map((r) => r.total)), 'ms', '<= 500');
  row('cold start to first chapter (warm cache), worst of 10', Math.max(...warm.map((r) => r.total)), 'ms', '');
  row('  of which program start to page navigation, median', median(warm.map((r) => r.native)), 'ms', '');
  row('  of which page navigation to first chapter, median', median(warm.map((r) => r.page)), 'ms', '');
  // A returning reader has put the tour away; one that came back would make these figures a first visit's.
  row('  warm starts that showed the tour', warm.filter((r) => r.tour).length, '', '0');

  // Memory after the first start, then after reading and finding.
  const app = await launch({ home: tempHome('bench-memory') });
  try {
    await app.waitForChapter();
    await skipTour(app);
    await new Promise((r) => setTimeout(r, 1500));
    row('memory after first start (PSS, program + web processes)', app.pssKb() / 1024, 'MB', '<= 250');
    await press(app, Key.CONTROL, 'k');
    await until('the palette', () => openDialog(app));
    await typeText(app, 'jn 3 16');
    await until('the reference row', () =>
      app.read(() => [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes('jn 3 16'))),
    );
    await press(app, Key.ENTER);
    await until('John 3', () => app.read(() => document.querySelector('section.qw-chapter[data-chapter="43003"]') !== null));
    const turns = await chapterTurns(app, 15);
    row('chapter turn, key press to next chapter painted, median of 15', median(turns), 'ms', '<= 50');
    row('chapter turn, worst of 15', Math.max(...turns), 'ms', '');
    await new Promise((r) => setTimeout(r, 1000));
    row('memory after reading and finding (PSS)', app.pssKb() / 1024, 'MB', '<= 250');
  } finally {
    await app.close();
  }

  const size = (f) => (fs.existsSync(f) ? fs.statSync(f).size / (1024 * 1024) : NaN);
  row('program size (build/bench/shell/ostrane)', size(PROGRAM), 'MB', '');
  row('load average (1 min) when the figures were taken', Number(fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0]), '', '');
  row('embedded asset table (compressed)', size(path.join(path.dirname(PROGRAM), 'app_assets.bin')), 'MB', '');
  row('content database beside it', size(path.join(path.dirname(PROGRAM), 'content', 'bsb.sqlite')), 'MB', '');

  const w = Math.max(...rows.map((r) => r.name.length));
  console.log(`\n${'end to end (real window)'.padEnd(w)}  ${'value'.padStart(9)}  target`);
  for (const r of rows) console.log(`${r.name.padEnd(w)}  ${r.value.toFixed(1).padStart(6)} ${r.unit.padEnd(2)}  ${r.target}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
