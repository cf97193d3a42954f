// The scripture faces the first chapter sets its text in (the regular, its italic and the bold
// of the verse numbers and headings), asked for as the page starts. They reach the page in many
// small pieces: asked for only when the chapter was first laid out, they came a few hundred
// milliseconds after it had painted in a fall-back face, and the text moved when they did. The
// page's chapter answers are handed on once the faces have loaded, so the first chapter is laid
// out and painted once, in its own faces; one that takes too long lets the chapter go first.
export const FIRST_FACES = ['400 1em "Charis SIL"', 'italic 400 1em "Charis SIL"', '700 1em "Charis SIL"'] as const;
/** How long a chapter waits for its faces at most, from when they were asked for. */
export const FACES_CEILING_MS = 1500;

type Fonts = Pick<FontFaceSet, 'load' | 'check'>;
const pageFonts = (): Fonts | undefined => (typeof document === 'undefined' ? undefined : document.fonts);

let ready: Promise<void> | null = null;

/** Starts loading the first faces once per page; resolves when they have loaded or failed, or at the ceiling. */
export function loadFirstFaces(fonts: Fonts | undefined = pageFonts(), ceilingMs = FACES_CEILING_MS): Promise<void> {
  if (ready) return ready;
  if (!fonts) return (ready = Promise.resolve());
  // A face that fails leaves the fall-back face, as the style would.
  const loads = FIRST_FACES.map((face) => fonts.load(face).catch(() => undefined));
  ready = new Promise<void>((resolve) => {
    const ceiling = setTimeout(resolve, ceilingMs);
    void Promise.all(loads).then(() => {
      clearTimeout(ceiling);
      resolve();
    });
  });
  return ready;
}

/** The answer, once the first faces are ready: a chapter then lays out in them from its first frame. */
export function afterFirstFaces<T>(answer: Promise<T>): Promise<T> {
  const faces = loadFirstFaces();
  return answer.then((value) => faces.then(() => value));
}

/** Whether the first faces have loaded (null where the page cannot tell). */
export function firstFacesLoaded(fonts: Fonts | undefined = pageFonts()): boolean | null {
  return fonts ? FIRST_FACES.every((face) => fonts.check(face)) : null;
}

/** Test seam: the next load starts afresh. */
export function resetFirstFacesForTests(): void {
  ready = null;
}
