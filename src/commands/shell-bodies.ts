// The shell-bound commands' bodies: the annotation files through the native choosers, and printing.
import { pickOpenPath, pickSavePath, printPage, type ExportResult, type MergeReport, type OstraneApi } from '../client';
import type { PreparePrint } from '../shared/seams';
import type { Toast } from './registry';
import type { ShellBodies } from './wiring';

/** The error's message, else its text, else the fixed sentence. */
export function reasonOf(e: unknown): string {
  let text = '';
  if (e instanceof Error) text = e.message;
  else if (typeof e === 'string') text = e;
  else if (e !== null && typeof e === 'object' && typeof (e as { message?: unknown }).message === 'string') {
    text = (e as { message: string }).message;
  }
  return text.trim() === '' ? 'the core gave no reason' : text;
}

interface Counts {
  highlights?: number;
  notes?: number;
  bookmarks?: number;
}

export interface ShellServices {
  pickSavePath: typeof pickSavePath;
  pickOpenPath: typeof pickOpenPath;
  printPage: typeof printPage;
}

const realServices: ShellServices = { pickSavePath, pickOpenPath, printPage };

export function shellBodies(api: OstraneApi, toast: Toast, preparePrint: PreparePrint | undefined, services: ShellServices = realServices): ShellBodies {
  return {
    async exportAnnotations() {
      try {
        const path = await services.pickSavePath('ostrane-annotations.json');
        if (path === null) return;
        const r = (await api.exportAnnotations(path)) as ExportResult & Counts;
        toast('success', `Exported ${r.highlights ?? 0} highlights, ${r.notes ?? 0} notes and ${r.bookmarks ?? 0} bookmarks.`);
      } catch (e) {
        toast('error', `The export failed — ${reasonOf(e)}`);
      }
    },
    async importAnnotations() {
      try {
        const paths = await services.pickOpenPath({ filters: [{ name: 'Ostrane annotations', extensions: ['json'] }] });
        const path = paths?.[0];
        if (path === undefined) return;
        const report: MergeReport = await api.importAnnotations(path);
        const rejected = report.filesRejected?.[0];
        if (rejected !== undefined) {
          toast('warning', `Not imported — ${rejected.reason}`);
          return;
        }
        const n = report.highlightsAdded + report.highlightsUpdated;
        const m = report.notesAdded + report.notesUpdated;
        toast('success', `Merged ${n} highlights and ${m} notes.`);
      } catch (e) {
        toast('error', `The import failed — ${reasonOf(e)}`);
      }
    },
    async exportMarkdown(scope) {
      try {
        const path = await services.pickSavePath('Ostrane notes.md');
        if (path === null) return;
        const r = (await api.exportMarkdown(path, scope === 'book')) as ExportResult & Counts;
        toast('success', `Wrote ${r.highlights ?? 0} highlights, ${r.notes ?? 0} notes and ${r.bookmarks ?? 0} bookmarks as Markdown.`);
      } catch (e) {
        toast('error', `The export failed — ${reasonOf(e)}`);
      }
    },
    async print() {
      let copy: Element | null = null;
      try {
        copy = preparePrint === undefined ? null : await preparePrint(document);
      } catch (e) {
        toast('error', `Printing failed — ${reasonOf(e)}`);
        return;
      }
      if (copy === null) {
        toast('warning', 'There is no chapter on screen to print.');
        return;
      }
      try {
        await services.printPage();
      } catch (e) {
        toast('error', `Printing failed — ${reasonOf(e)}`);
      }
    },
  };
}
