// The accessibility check shared by the chromium suites and the real window: axe-core's source,
// the in-page run, and the one list of exceptions. Plain JavaScript so both runners load it.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

/** axe-core's browser build, evaluated in the page to define `window.axe`. */
export const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

/** The impacts that fail a check. */
export const BLOCKING_IMPACTS = ['serious', 'critical'];

/**
 * Every violation allowed to stand, with why: a rule on the elements a CSS selector matches.
 * Add only what is wrong or out of our hands; a real fault is fixed in the screen.
 */
export const AXE_EXCEPTIONS = [
  {
    rule: 'label-content-name-mismatch',
    selector: '.zvo-appbar-context',
    reason:
      'The reference control shows the place being read but is named for what it does, "Books & Chapters" with its chord; the design fixes that name so it does not change with every chapter.',
  },
  {
    rule: 'label-content-name-mismatch',
    selector: '.qw-chrome-picker-chip',
    reason: 'A book chip shows the book’s abbreviation ("Gen") and is named by the book’s full name ("Genesis"), which is what the abbreviation stands for.',
  },
  {
    rule: 'label-content-name-mismatch',
    selector: '.qw-chrome-shortcut-key',
    reason:
      'A shortcut button shows the binding in force, a value; its label is the command named at the start of its row, and its name ("Change the shortcut for Reader") holds that label.',
  },
  {
    rule: 'label-content-name-mismatch',
    selector: '.qw-topicsw-peek',
    reason:
      'A topic page holds dozens of "Read passage" toggles; each is named for its own citation ("Show the verse text of Ex 4:31"), as the design fixes, so the names tell them apart where the words cannot.',
  },
  {
    rule: 'label-content-name-mismatch',
    selector: 'button[aria-label="Actual size"]',
    reason: 'The middle text-size button shows the current size as a number, a value rather than its label; its name says what pressing it does.',
  },
];

/**
 * Runs in the page, with axe loaded: waits for running transitions to land (a colour read
 * mid-fade is neither theme's), then runs axe over the document and answers the violations in
 * a small serialisable form, each node marked when an exception covers it. `rules` limits the
 * run to those rule ids.
 */
export async function runAxeInPage({ rules, exceptions }) {
  const axe = window.axe;
  if (!axe) throw new Error('axe is not loaded in this page');
  const finite = document.getAnimations().filter((a) => {
    const end = a.effect?.getComputedTiming().endTime;
    return typeof end === 'number' && Number.isFinite(end);
  });
  await Promise.all(finite.map((a) => a.finished.catch(() => undefined)));
  const options = { resultTypes: ['violations'], elementRef: true };
  if (rules && rules.length > 0) options.runOnly = { type: 'rule', values: rules };
  const result = await axe.run(document, options);
  return {
    mode: document.documentElement.getAttribute('data-mode'),
    violations: result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      help: v.help,
      nodes: v.nodes.map((n) => ({
        target: n.target.map(String).join(' '),
        impact: n.impact,
        excepted: exceptions.some((e) => e.rule === v.id && n.element instanceof Element && n.element.matches(e.selector)),
        html: n.html.slice(0, 240),
        summary: (n.failureSummary ?? '').replace(/\s+/g, ' ').slice(0, 400),
      })),
    })),
  };
}

/** What runAxeInPage is given: the rules to run (all when empty) and the exceptions. */
export function axeRequest(rules = []) {
  return { rules, exceptions: AXE_EXCEPTIONS.map(({ rule, selector }) => ({ rule, selector })) };
}

/** The blocking violations of a run that no exception covers, one line per node. */
export function blockingViolations(run) {
  const lines = [];
  for (const v of run.violations) {
    for (const n of v.nodes) {
      const impact = n.impact ?? v.impact;
      if (!BLOCKING_IMPACTS.includes(impact) || n.excepted) continue;
      lines.push(`[${run.mode ?? 'no mode'}] ${v.id} (${impact}): ${v.help} — ${n.target} — ${n.summary} — ${n.html}`);
    }
  }
  return lines;
}

/** The mode the page is not in: the second theme every contrast check also covers. */
export function otherMode(mode) {
  return mode === 'dark' ? 'light' : 'dark';
}
