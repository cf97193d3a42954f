// The set-up most scenario files share: one program on a home of its own, started before the
// file's first test with its tour skipped and closed after the last. The home and the scratch
// folders asked for are removed only when the file's process ends, so the engine can still read
// the data folder once the program has gone.
import fs from 'node:fs';
import { after, before } from 'node:test';
import { launch, tempFolder, tempHome } from './app.mjs';
import { skipTour } from './ui.mjs';

// `started` is told of each program started, the first and any started again on the same home;
// the last one is the one closed.
export function oneProgram(name, { folders = 0, started }) {
  const home = tempHome(name);
  const scratch = Array.from({ length: folders }, () => tempFolder(name));
  let app = null;
  const startAgain = async () => {
    app = await launch({ home });
    started(app);
    await app.waitForChapter();
    return app;
  };
  before(async () => {
    await startAgain();
    await skipTour(app);
  });
  after(async () => {
    await app?.close();
  });
  process.on('exit', () => {
    for (const dir of [home, ...scratch]) fs.rmSync(dir, { recursive: true, force: true });
  });
  return { home, folders: scratch, startAgain };
}
