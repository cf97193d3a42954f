// The README's screenshot: the reader on its first place at 1280 x 800, the tour closed.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, sleep, until, xdotool } from '../tests/e2e/lib/app.mjs';
import { skipTour } from '../tests/e2e/lib/ui.mjs';

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), 'reader.png');
const app = await launch();
try {
  await app.waitForChapter();
  await skipTour(app);
  xdotool('windowsize', '--sync', app.xWindow(), '1280', '800');
  await until('the new size', () => app.read(() => innerWidth === 1280));
  await app.read(() => document.fonts.ready.then(() => true));
  await sleep(500);
  fs.writeFileSync(out, Buffer.from(await app.driver.takeScreenshot(), 'base64'));
  console.log(`wrote ${out}`);
} finally {
  await app.close();
}
