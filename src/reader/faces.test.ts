import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FACES_CEILING_MS, FIRST_FACES, afterFirstFaces, firstFacesLoaded, loadFirstFaces, resetFirstFacesForTests } from './faces';

const css = (file: string) => readFileSync(join(process.cwd(), file), 'utf8');

/** The faces a stylesheet declares, as family, weight and style. */
function declaredFaces(text: string): string[] {
  return [...text.matchAll(/@font-face\s*{([^}]*)}/g)].map(([, body]) => {
    const get = (name: string) => new RegExp(`${name}\\s*:\\s*([^;]+);`).exec(body!)?.[1]?.trim() ?? '';
    return `${get('font-family').replace(/['"]/g, '')} ${get('font-weight') || '400'} ${get('font-style') || 'normal'}`;
  });
}

/** A font shorthand of FIRST_FACES as family, weight and style. */
function faceOf(shorthand: string): string {
  const m = /^(italic\s+)?(\d+)\s+\S+\s+"([^"]+)"$/.exec(shorthand);
  if (!m) throw new Error(`not a face: ${shorthand}`);
  return `${m[3]} ${m[2]} ${m[1] ? 'italic' : 'normal'}`;
}

/** A font set whose loads each wait for the test to settle them. */
function heldFonts() {
  const pending = new Map<string, { resolve: () => void; reject: (e: Error) => void }>();
  const loaded = new Set<string>();
  const fonts = {
    load: vi.fn(
      (face: string) =>
        new Promise<FontFace[]>((resolve, reject) => {
          pending.set(face, {
            resolve: () => {
              loaded.add(face);
              resolve([]);
            },
            reject,
          });
        }),
    ),
    check: vi.fn((face: string) => loaded.has(face)),
  };
  return { fonts: fonts as unknown as FontFaceSet, load: fonts.load, pending };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

afterEach(() => {
  resetFirstFacesForTests();
  vi.useRealTimers();
});

describe('the faces of the first chapter', () => {
  it('are faces the reader style declares, of the family its scripture stack names first', () => {
    const declared = declaredFaces(css('src/reader/SurfaceFrame.css'));
    const stack = /--qw-scripture-font\s*{[^}]*initial-value:\s*([^;]+);/.exec(css('src/styles/app-tokens.css'))?.[1] ?? '';
    const first = stack.split(',')[0]!.trim().replace(/['"]/g, '');
    expect(FIRST_FACES.length).toBeGreaterThan(0);
    for (const face of FIRST_FACES) {
      expect(declared).toContain(faceOf(face));
      expect(faceOf(face).startsWith(`${first} `)).toBe(true);
    }
  });

  it('are asked for once per page, and are ready when every load has ended, a failed one too', async () => {
    const { fonts, load, pending } = heldFonts();
    let ready = false;
    void loadFirstFaces(fonts).then(() => (ready = true));
    void loadFirstFaces(fonts);
    expect(load.mock.calls.map((c) => c[0])).toEqual([...FIRST_FACES]);
    expect(firstFacesLoaded(fonts)).toBe(false);
    pending.get(FIRST_FACES[0])!.resolve();
    pending.get(FIRST_FACES[1])!.reject(new Error('no such face'));
    await settle();
    expect(ready).toBe(false);
    pending.get(FIRST_FACES[2])!.resolve();
    await settle();
    expect(ready).toBe(true);
    // The one that failed was never loaded: the chapter went on in the fall-back face.
    expect(firstFacesLoaded(fonts)).toBe(false);
  });

  it('hold a chapter answer until they are ready, and no longer than the ceiling', async () => {
    vi.useFakeTimers();
    const { fonts, pending } = heldFonts();
    void loadFirstFaces(fonts);
    const got: string[] = [];
    void afterFirstFaces(Promise.resolve('Genesis 1')).then((v) => got.push(v));
    await vi.advanceTimersByTimeAsync(FACES_CEILING_MS - 1);
    expect(got).toEqual([]);
    pending.get(FIRST_FACES[0])!.resolve();
    await vi.advanceTimersByTimeAsync(1);
    expect(got).toEqual(['Genesis 1']);
    // Later answers wait for nothing.
    void afterFirstFaces(Promise.resolve('Genesis 2')).then((v) => got.push(v));
    await vi.advanceTimersByTimeAsync(0);
    expect(got).toEqual(['Genesis 1', 'Genesis 2']);
  });

  it('let an answer through at once once loaded, and on a page that has no font set', async () => {
    const { fonts, pending } = heldFonts();
    const faces = loadFirstFaces(fonts);
    for (const face of FIRST_FACES) pending.get(face)!.resolve();
    await faces;
    expect(firstFacesLoaded(fonts)).toBe(true);
    resetFirstFacesForTests();
    await expect(afterFirstFaces.call(null, Promise.resolve(7))).resolves.toBe(7);
    expect(firstFacesLoaded(undefined)).toBeNull();
  });
});
