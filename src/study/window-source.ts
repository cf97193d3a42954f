// One study seam per window, over the client the page opened with.
import { getApi, type OstraneApi } from '../client';
import { createStudySource, type StudySource } from './source';

let made: { client: OstraneApi; source: StudySource } | null = null;

export function windowStudySource(): { client: OstraneApi; source: StudySource } {
  const client = getApi();
  if (made === null || made.client !== client) made = { client, source: createStudySource(client) };
  return made;
}
