// What of a note this build can show.
import type { NoteBody } from '../client';

export { noteTarget } from '../shared/app-state';

export function noteText(body: NoteBody): string | null {
  return body.kind === 'text' ? body.text : null;
}

export function displayable(body: NoteBody): boolean {
  return body.kind === 'text';
}

export function undisplayableLabel(body: NoteBody): string {
  return body.kind === 'ink' ? 'A handwritten note' : 'This note';
}
