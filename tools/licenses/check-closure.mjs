#!/usr/bin/env node
// Fails when the program loads other shared libraries than the licence probe, whose closure
// the notices list: node tools/licenses/check-closure.mjs <program>
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildProbe, lddClosure } from './notices.mjs';

const program = process.argv[2];
if (program === undefined) {
  console.error('usage: check-closure.mjs <program>');
  process.exit(2);
}
const dir = mkdtempSync(join(tmpdir(), 'ostrane-probe-'));
try {
  const probe = new Set(lddClosure(buildProbe(dir)));
  const real = new Set(lddClosure(program));
  const missing = [...real].filter((l) => !probe.has(l));
  const extra = [...probe].filter((l) => !real.has(l));
  if (missing.length > 0 || extra.length > 0) {
    if (missing.length > 0) console.error(`loaded by the program but not by the probe: ${missing.join(' ')}`);
    if (extra.length > 0) console.error(`loaded by the probe but not by the program: ${extra.join(' ')}`);
    console.error('tools/licenses/link-modules.txt no longer links like the program; the licence notices would be wrong');
    process.exit(1);
  }
  console.log(`${real.size} libraries, the same as the probe's`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
