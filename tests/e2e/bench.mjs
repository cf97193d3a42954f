// Figures of the real program on the bench build (no sanitizers), run by ./dev bench under an X
// server of its own and a session bus, as on a desktop: cold start to the first painted
// chapter with its native part, memory of the program and each of its web processes, a chapter
// turn from the key press to the next chapter painted, and the program's size. Prints one table
// with each figure beside its target. With OSTRANE_BENCH_BASELINE naming another build of the
// program (with its content folder beside it), the two are measured in turn in the same sitting
// and printed side by side.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { PROGRAM, launch, tempHome, until, xdotool } from './lib/app.mjs';
import { Key, goTo, openDialog, press, skipTour, typeText } from './lib/ui.mjs';
import { mainScript } from '../../bench/web/main-script.mjs';

// Without a session bus GLib starts dbus-launch for the program, which a desktop never pays for:
// the bench runs itself again inside dbus-run-session.
if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  const again = spawnSync('dbus-run-session', ['--', process.execPath, ...process.argv.slice(1)], {
    stdio: 'inherit',
    env: { ...process.env, OSTRANE_BENCH_BUS: 'dbus-run-session' },
  });
  if (again.error) throw again.error;
  process.exit(again.status ?? 1);
}
const BUS = process.env.OSTRANE_BENCH_BUS || 'the caller\'s';
const BASELINE = process.env.OSTRANE_BENCH_BASELINE || '';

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
async function coldStart(home, program) {
  const app = await launch({ home, env: { OSTRANE_E2E_PROGRAM_REAL: program } });
  try {
    await app.waitForChapter();
    const start = processStartEpochMs(app.programPid());
    const { origin, mark, shell, tour, faces } = await app.read(() => ({
      origin: performance.timeOrigin,
      mark: performance.getEntriesByName('ostrane:first-chapter')[0].startTime,
      // Whether the chapter was painted in its own faces; a build whose mark says nothing gives null.
      faces: performance.getEntriesByName('ostrane:first-chapter')[0].detail?.facesLoaded ?? null,
      shell: performance.getEntriesByName('ostrane:shell-running')[0]?.startTime ?? NaN,
      tour: document.querySelector('[aria-label="Tour"]') !== null,
    }));
    return { total: origin + mark - start, native: origin - start, page: mark, shell, tour, faces };
  } finally {
    await app.close();
  }
}

// The program with its web processes, in MB: PSS and its anonymous part, in all and by process.
function memoryRows(app) {
  const procs = app.memory();
  const byName = new Map();
  for (const p of procs) {
    const m = byName.get(p.name) ?? { pss: 0, anon: 0, n: 0 };
    byName.set(p.name, { pss: m.pss + p.pss, anon: m.anon + p.anon, n: m.n + 1 });
  }
  const sum = (k) => procs.reduce((t, p) => t + p[k], 0) / 1024;
  return { pss: sum('pss'), anon: sum('anon'), byName };
}

// Resolves once the band has come to rest: the same chapters at the same places over three
// frames. A turn still moving into place, or a chapter going in above, would make the chapter at
// the top a wrong guess for the next press.
function bandAtRest(app) {
  return app.driver.executeAsyncScript((done) => {
    const tops = () =>
      [...document.querySelectorAll('section.qw-chapter')].map((s) => `${s.dataset.chapter}:${Math.round(s.getBoundingClientRect().top)}`).join(' ');
    let last = tops();
    let still = 0;
    let frames = 0;
    const frame = () => {
      const now = tops();
      still = now === last ? still + 1 : 0;
      last = now;
      if (still >= 3) done(true);
      else if (++frames > 600) done(false);
      else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

// Each turn twice over: the bench's figure, from the key's time stamp to the frame after the one
// that shows the next chapter, found by a frame loop the driver starts after the press; and the
// page's own, from a frame loop started in the keydown listener itself, with no driver between.
// A turn that lands on another chapter is counted apart; frame callbacks that stop are a fault.
async function chapterTurns(app, n) {
  const times = [];
  const inPage = [];
  const elsewhere = [];
  for (let i = 0; i < n; i++) {
    if (!(await bandAtRest(app))) throw new Error('the band never came to rest before a chapter turn');
    const before = await app.read(() => {
      const secs = [...document.querySelectorAll('section.qw-chapter')];
      // At rest the chapter read is the last one whose head is at the top or above it.
      const top = secs.filter((s) => s.getBoundingClientRect().top <= 60).at(-1) ?? secs[0];
      const want = Number(top?.getAttribute('data-chapter')) + 1;
      const seen = () => {
        const s = document.querySelector(`section.qw-chapter[data-chapter="${want}"]`);
        if (!s) return false;
        const r = s.getBoundingClientRect();
        return r.top > -4 && r.top < innerHeight / 2;
      };
      window.__turn = { start: null, inPage: null };
      addEventListener(
        'keydown',
        (e) => {
          window.__turn.start ??= e.timeStamp;
          const frame = () => {
            if (seen()) requestAnimationFrame(() => (window.__turn.inPage = performance.now() - e.timeStamp));
            else if (performance.now() - e.timeStamp < 10000) requestAnimationFrame(frame);
          };
          requestAnimationFrame(frame);
        },
        { capture: true, once: true },
      );
      return want - 1;
    });
    const next = before + 1;
    await press(app, Key.ARROW_RIGHT);
    const got = await app.driver.executeAsyncScript(
      (want, done) => {
        const seen = () => {
          const s = document.querySelector(`section.qw-chapter[data-chapter="${want}"]`);
          if (!s) return false;
          const r = s.getBoundingClientRect();
          return r.top > -4 && r.top < innerHeight / 2;
        };
        const landed = () =>
          [...document.querySelectorAll('section.qw-chapter')].filter((s) => s.getBoundingClientRect().top <= 60).at(-1)?.dataset.chapter ?? null;
        const t0 = performance.now();
        let frames = 0;
        let over = false;
        const finish = (v) => {
          if (over) return;
          over = true;
          done(v);
        };
        const frame = () => {
          frames++;
          if (window.__turn.start !== null && seen()) {
            // The frame after the one that shows it has been painted.
            requestAnimationFrame(() => finish({ ms: performance.now() - window.__turn.start }));
          } else if (performance.now() - t0 > 8000) finish({ landed: landed(), frames, keyed: window.__turn.start !== null });
          else requestAnimationFrame(frame);
        };
        frame();
        // A timer still runs when frame callbacks stop: then the frames counted say so.
        setTimeout(() => finish({ landed: landed(), frames, keyed: window.__turn.start !== null, stalled: true }), 12000);
      },
      next,
    );
    if (got.ms === undefined) {
      if (got.stalled || got.frames < 60) throw new Error(`frame callbacks stopped after a chapter turn: ${got.frames} frames in 8 s`);
      elsewhere.push({ want: next, ...got });
      continue;
    }
    times.push(got.ms);
    inPage.push(await until('the in-page turn figure', () => app.read(() => window.__turn.inPage)));
  }
  return { times, inPage, elsewhere };
}

// Go to (Ctrl+G) a chapter that is not loaded: from the Enter that goes to the frame after the
// one that shows the chapter, and from the chapter's answer reaching the page to that frame.
async function farJump(app, reference, chapterId) {
  await press(app, Key.CONTROL, 'g');
  await until('the Go to field', async () => (await openDialog(app))?.name === 'Go to a reference');
  await typeText(app, reference);
  await until('the Go to row', () =>
    app.read(() => [...document.querySelectorAll('[role="option"]')].some((o) => o.textContent.trim().startsWith('Go to '))),
  );
  const loaded = await app.read((c) => document.querySelector(`section.qw-chapter[data-chapter="${c}"]`) !== null, chapterId);
  if (loaded) throw new Error(`chapter ${chapterId} was loaded before the jump`);
  await app.read((want) => {
    window.__jump = { start: null, painted: null };
    const seen = () =>
      [...document.querySelectorAll(`section.qw-chapter[data-chapter="${want}"] .qw-v`)].some((v) => {
        const r = v.getBoundingClientRect();
        return r.height > 0 && r.top >= 0 && r.top < innerHeight;
      });
    const onKey = (e) => {
      if (e.key !== 'Enter') return;
      removeEventListener('keydown', onKey, true);
      window.__jump.start = e.timeStamp;
      const frame = () => {
        if (seen()) requestAnimationFrame(() => (window.__jump.painted = performance.now()));
        else requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    };
    addEventListener('keydown', onKey, true);
  }, chapterId);
  await press(app, Key.ENTER);
  return until(`${reference} painted`, () =>
    app.read((want) => {
      const j = window.__jump;
      if (j.painted === null) return null;
      const mark = `ostrane:chapter-answer:${Math.floor(want / 1000)}:${want % 1000}`;
      const answer = performance.getEntriesByName(mark).at(-1);
      // NaN does not cross the driver; a missing mark comes back as null.
      return { jump: j.painted - j.start, answerToPaint: answer ? j.painted - answer.startTime : null };
    }, chapterId),
  );
}

// Reads on with the mouse wheel (real X events) until the reader adds a chapter to its band:
// the time from when the chapter could go in (its answer and the band's growth, whichever came
// last: a chapter read ahead has answered long before) to its verses in the page, the frame that
// took them in (from the frame before to the frame after), and the longest frame from then until
// 100 ms after (a long task shows as a frame of 50 ms or more).
async function bandExtension(app) {
  await app.read(() => {
    const w = (window.__band = { frames: [], answers: [], grown: [], filled: new Map(), had: new Set() });
    for (const s of document.querySelectorAll('section.qw-chapter')) if (s.querySelector('.qw-v')) w.had.add(Number(s.dataset.chapter));
    const frame = (t) => {
      w.frames.push(t);
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    // Buffered: a chapter asked for ahead of the scroll may have answered before this.
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        const m = /^ostrane:chapter-answer:(\d+):(\d+)$/.exec(e.name);
        if (m) w.answers.push({ t: e.startTime, chapter: Number(m[1]) * 1000 + Number(m[2]) });
        if (e.name === 'ostrane:band-grown') w.grown.push(e.startTime);
      }
    }).observe({ type: 'mark', buffered: true });
    new MutationObserver(() => {
      const t = performance.now();
      for (const s of document.querySelectorAll('section.qw-chapter')) {
        const c = Number(s.dataset.chapter);
        if (!w.had.has(c) && !w.filled.has(c) && s.querySelector('.qw-v')) w.filled.set(c, t);
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  xdotool('mousemove', '--window', app.xWindow(), '500', '400');
  for (let i = 0; i < 200; i++) {
    xdotool('click', '--repeat', '3', '--delay', '15', '5');
    const got = await app.read(() => {
      const w = window.__band;
      for (const [chapter, t1] of w.filled) {
        const answered = w.answers.filter((a) => a.chapter === chapter && a.t <= t1).at(-1);
        if (!answered || w.frames.at(-1) < t1 + 100) continue;
        const answer = { t: Math.max(answered.t, w.grown.filter((g) => g <= t1).at(-1) ?? -Infinity) };
        const before = w.frames.filter((f) => f <= t1).at(-1);
        const after = w.frames.find((f) => f > t1);
        // From the frame before the answer to the first frame 100 ms after the chapter went in.
        const from = Math.max(0, w.frames.findLastIndex((f) => f <= answer.t));
        const to = w.frames.findIndex((f) => f >= t1 + 100);
        const around = w.frames.slice(from, to + 1);
        let longest = 0;
        for (let k = 1; k < around.length; k++) longest = Math.max(longest, around[k] - around[k - 1]);
        return { chapter, work: t1 - answer.t, frame: before === undefined ? null : after - before, longest };
      }
      return null;
    });
    if (got) return got;
  }
  return { chapter: null, work: null, frame: null, longest: null };
}

async function main() {
  const programs = [{ name: 'this build', path: PROGRAM }];
  if (BASELINE) programs.push({ name: 'baseline', path: BASELINE });
  for (const p of programs) if (!fs.existsSync(p.path)) throw new Error(`no program at ${p.path}`);
  const rows = [];
  // values: one per program, in the order of `programs`.
  const row = (name, values, unit, target) => rows.push({ name, values, unit, target });
  const each = async (fn) => {
    const out = [];
    for (const p of programs) out.push(await fn(p));
    return out;
  };
  // Runs are taken in turn, one of each program after the other, so both see the same machine.
  const inTurn = async (n, fn) => {
    const runs = programs.map(() => []);
    for (let i = 0; i < n; i++) for (const [k, p] of programs.entries()) runs[k].push(await fn(p, k));
    return runs;
  };

  // First starts, each on a data folder of its own (no verification cache yet).
  const firsts = await inTurn(5, (p) => coldStart(tempHome('bench-first'), p.path));
  row('first start to first chapter (no cache), median of 5', firsts.map((r) => median(r.map((x) => x.total))), 'ms', '');

  // Warm: a returning reader's data folder, whose cache the first run wrote and whose tour was put away.
  const homes = await each(async (p) => {
    const home = tempHome('bench-warm');
    const first = await launch({ home, env: { OSTRANE_E2E_PROGRAM_REAL: p.path } });
    try {
      await first.waitForChapter();
      await skipTour(first);
    } finally {
      await first.close();
    }
    return home;
  });
  const warm = await inTurn(10, (p, k) => coldStart(homes[k], p.path));
  const warmOf = (f) => warm.map((r) => median(r.map(f)));
  row('cold start to first chapter (warm cache), median of 10', warmOf((x) => x.total), 'ms', '<= 600');
  row('cold start to first chapter (warm cache), worst of 10', warm.map((r) => Math.max(...r.map((x) => x.total))), 'ms', '');
  row('  of which program start to page navigation, median', warmOf((x) => x.native), 'ms', '<= 400');
  row('  of which page navigation to first chapter, median', warmOf((x) => x.page), 'ms', '<= 180');
  row('  page navigation to the shell running, median', warmOf((x) => x.shell), 'ms', '<= 150');
  // A chapter painted in a fall-back face moves when its own faces come.
  row('  warm starts whose first chapter painted before its faces had loaded', warm.map((r) => (r.some((x) => x.faces === null) ? NaN : r.filter((x) => x.faces === false).length)), '', '0');
  // A returning reader has put the tour away; one that came back would make these figures a first visit's.
  row('  warm starts that showed the tour', warm.map((r) => r.filter((x) => x.tour).length), '', '0');

  // Memory after the first start, then after reading and finding; between them the chapter
  // turns, the far jumps and a band extension. One sample lands wherever the page's collector
  // happens to be (the web process's anonymous memory moves by 30 MB between two far jumps), so
  // the figures are medians of three sessions, taken in turn; the reader's figures are the first's.
  const MEMORY_SESSIONS = 3;
  const runs = await inTurn(MEMORY_SESSIONS, async (p) => {
    const app = await launch({ home: tempHome('bench-memory'), env: { OSTRANE_E2E_PROGRAM_REAL: p.path } });
    try {
      await app.waitForChapter();
      await skipTour(app);
      await new Promise((r) => setTimeout(r, 1500));
      const started = memoryRows(app);
      await goTo(app, 'jn 3 16', 43003);
      const turns = await chapterTurns(app, 15);
      const jumps = [];
      for (const [reference, chapter] of [['ps 119', 19119], ['isa 40', 23040], ['rev 21', 66021], ['gen 12', 1012], ['mk 4', 41004]])
        jumps.push(await farJump(app, reference, chapter));
      const band = await bandExtension(app);
      await new Promise((r) => setTimeout(r, 1000));
      return { started, turns, jumps, band, read: memoryRows(app) };
    } finally {
      await app.close();
    }
  });
  const sessions = runs.map((r) => r[0]);
  const memory = (title, pick) => {
    const m = runs.map((r) => r.map(pick));
    const total = (k) => m.map((xs) => median(xs.map((x) => x[k])));
    row(`memory ${title}: PSS, program + web processes, median of ${MEMORY_SESSIONS}`, total('pss'), 'MB', '<= 250');
    row(`memory ${title}: anonymous (Pss_Anon), program + web processes, median of ${MEMORY_SESSIONS}`, total('anon'), 'MB', '<= 120');
    row('  anonymous, highest less lowest of those', m.map((xs) => Math.max(...xs.map((x) => x.anon)) - Math.min(...xs.map((x) => x.anon))), 'MB', '');
    const names = [...new Set(m.flat().flatMap((x) => [...x.byName.keys()]))].sort();
    for (const name of names) {
      const of = (k) => m.map((xs) => median(xs.map((x) => (x.byName.get(name)?.[k] ?? 0) / 1024)));
      const n = Math.max(...m.flat().map((x) => x.byName.get(name)?.n ?? 0));
      row(`  ${name}${n > 1 ? ` (${n})` : ''}: PSS`, of('pss'), 'MB', '');
      row(`  ${name}${n > 1 ? ` (${n})` : ''}: anonymous`, of('anon'), 'MB', '');
    }
  };
  const of = (f) => sessions.map(f);
  memory('after first start', (s) => s.started);
  row('chapter turn, key press to next chapter painted, median of those of 15 that landed', of((s) => median(s.turns.times)), 'ms', '<= 40');
  row('chapter turn, worst of those that landed', of((s) => Math.max(...s.turns.times)), 'ms', '<= 80');
  row('  the same in the page (frame loop from the keydown), median', of((s) => median(s.turns.inPage)), 'ms', '');
  row('  the same in the page, worst of those', of((s) => Math.max(...s.turns.inPage)), 'ms', '');
  // A press is one chapter; one that lands elsewhere (or not at all) is left out of the figures above.
  row('  turns that did not land on the next chapter, of 15', of((s) => s.turns.elsewhere.length), '', '0');
  row('Go to a chapter not loaded, Enter to chapter painted, median of 5', of((s) => median(s.jumps.map((j) => j.jump))), 'ms', '<= 100');
  row('Psalm 119, its answer to first paint', of((s) => s.jumps[0].answerToPaint), 'ms', '<= 50');
  row('band extension, the chapter in hand to its verses in the page', of((s) => s.band.work), 'ms', '<= 16');
  row('  the frame that took the chapter in', of((s) => s.band.frame), 'ms', '<= 16 of work');
  row('  longest frame from the answer to 100 ms after', of((s) => s.band.longest), 'ms', '< 50');
  memory('after reading and finding', (s) => s.read);

  const size = (f) => (fs.existsSync(f) ? fs.statSync(f).size / (1024 * 1024) : NaN);
  const beside = (f) => programs.map((p) => size(path.join(path.dirname(p.path), f)));
  // The script the page loads before anything else, as the front end each build embeds wrote it:
  // this checkout's dist/, and for a baseline the dist/ of the checkout its build folder is in.
  const distOf = (p, k) => (k === 0 ? path.resolve(import.meta.dirname, '../../dist') : path.resolve(path.dirname(p.path), '../../../dist'));
  row('main script, entry and its static imports (dist/)', programs.map((p, k) => mainScript(distOf(p, k))?.kib ?? NaN), 'KiB', '<= 350');
  row('program size (shell/ostrane)', programs.map((p) => size(p.path)), 'MB', '');
  row('load average (1 min) when the figures were taken', programs.map(() => Number(fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0])), '', '');
  row('embedded asset table (compressed)', beside('app_assets.bin'), 'MB', '');
  row('content database beside it', beside(path.join('content', 'bsb.sqlite')), 'MB', '');

  const w = Math.max(...rows.map((r) => r.name.length));
  const heads = programs.map((p) => p.name.padStart(12)).join('');
  console.log(`\n${'end to end (real window), under a session bus: '.concat(BUS).padEnd(w)}  ${heads}      target`);
  if (BASELINE) console.log(`baseline: ${BASELINE}`);
  // A figure that could not be taken (null) prints as n/a.
  const shown = (v) => (v === null || v === undefined || Number.isNaN(v) ? 'n/a' : v.toFixed(1));
  for (const r of rows) {
    const values = r.values.map((v) => shown(v).padStart(12)).join('');
    console.log(`${r.name.padEnd(w)}  ${values} ${r.unit.padEnd(3)}  ${r.target}`);
  }
  for (const [k, sess] of sessions.entries())
    for (const t of sess.turns.elsewhere)
      console.log(`${programs[k].name}: the turn to ${t.want} ended on ${t.landed ?? 'no chapter'}${t.keyed ? '' : ' (the page saw no key)'}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
