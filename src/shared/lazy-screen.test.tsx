import { act, cleanup, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { lateModule, lazyScreen, useLateModule, withLate } from './lazy-screen';
import { deferred } from './deferred.fixture';

afterEach(cleanup);

// Counts its mounts through a state initialiser that runs once per mount.
function counted(mounts: { n: number }) {
  return function Counted({ word }: { word: string }) {
    useState(() => ++mounts.n);
    return <p data-testid="screen">{word}</p>;
  };
}

describe('a screen loaded later', () => {
  it.each([
    ['the frame placeholder', undefined, '.qw-chrome-pending'],
    ['nothing', null, null],
  ] as const)('stands in with %s while its code loads, then shows', async (_, fallback, pending) => {
    const load = deferred<ReturnType<typeof counted>>();
    const Screen = lazyScreen(() => load.promise, fallback === undefined ? {} : { fallback });
    const { container } = render(<Screen word="hello" />);
    expect(screen.queryByTestId('screen')).toBeNull();
    if (pending === null) expect(container.innerHTML).toBe('');
    else expect(container.querySelector(pending)).not.toBeNull();
    await act(async () => load.resolve(counted({ n: 0 })));
    expect(screen.getByTestId('screen').textContent).toBe('hello');
  });

  it('draws a stand-in with the props it is given until its code arrives, then the screen with the latest', async () => {
    const load = deferred<ReturnType<typeof counted>>();
    const StandIn = ({ word }: { word: string }) => <p data-testid="stand-in">{word}</p>;
    const Screen = lazyScreen(() => load.promise, { standIn: StandIn });
    const { rerender } = render(<Screen word="typed" />);
    expect(screen.getByTestId('stand-in').textContent).toBe('typed');
    rerender(<Screen word="typed more" />);
    expect(screen.getByTestId('stand-in').textContent).toBe('typed more');
    await act(async () => load.resolve(counted({ n: 0 })));
    expect(screen.queryByTestId('stand-in')).toBeNull();
    expect(screen.getByTestId('screen').textContent).toBe('typed more');
  });

  it('draws in the same pass as its opener once preloaded', async () => {
    const Screen = lazyScreen(() => Promise.resolve(counted({ n: 0 })));
    await Screen.preload();
    // No act flush: the first render already holds the screen.
    render(<Screen word="at once" />);
    expect(screen.getByTestId('screen').textContent).toBe('at once');
  });

  it('keeps a screen mounted while loading as the same mount after its code arrives', async () => {
    const load = deferred<ReturnType<typeof counted>>();
    const mounts = { n: 0 };
    const Screen = lazyScreen(() => load.promise);
    const { rerender } = render(<Screen word="one" />);
    await act(async () => load.resolve(counted(mounts)));
    rerender(<Screen word="two" />);
    rerender(<Screen word="three" />);
    expect(screen.getByTestId('screen').textContent).toBe('three');
    expect(mounts.n).toBe(1);
  });

  it('loads once for every preload and open, and tries a failed load again on the next', async () => {
    let calls = 0;
    const Screen = lazyScreen(() => (++calls === 1 ? Promise.reject(new Error('gone')) : Promise.resolve(counted({ n: 0 }))));
    await expect(Screen.preload()).rejects.toThrow('gone');
    await Promise.all([Screen.preload(), Screen.preload()]);
    await Screen.preload();
    expect(calls).toBe(2);
    render(<Screen word="back" />);
    expect(screen.getByTestId('screen').textContent).toBe('back');
  });
});

describe('code that comes after the first frame', () => {
  it('runs the uses asked for before it came once it has, in the order asked, and the later ones at once', async () => {
    const load = deferred<{ word: string }>();
    const late = lateModule(() => load.promise);
    const said: string[] = [];
    withLate(late, (m) => said.push(`first ${m.word}`));
    withLate(late, (m) => said.push(`second ${m.word}`));
    expect(said).toEqual([]);
    await act(async () => load.resolve({ word: 'here' }));
    expect(said).toEqual(['first here', 'second here']);
    withLate(late, (m) => said.push(`third ${m.word}`));
    // Synchronously, as the press that made it: no turn of the loop between the press and its work.
    expect(said).toEqual(['first here', 'second here', 'third here']);
  });

  it('draws the component again when its code arrives, without asking for it itself', async () => {
    const load = deferred<{ word: string }>();
    let asked = 0;
    const late = lateModule(() => (asked++, load.promise));
    const Shows = () => <p data-testid="late">{useLateModule(late)?.word ?? 'not yet'}</p>;
    render(<Shows />);
    expect([screen.getByTestId('late').textContent, asked]).toEqual(['not yet', 0]);
    void late.load();
    await act(async () => load.resolve({ word: 'come' }));
    expect(screen.getByTestId('late').textContent).toBe('come');
  });

  it('loads once, and tries a failed load again with the next use', async () => {
    let calls = 0;
    const late = lateModule(() => (++calls === 1 ? Promise.reject(new Error('gone')) : Promise.resolve({ word: 'again' })));
    const said: string[] = [];
    withLate(late, (m) => said.push(m.word));
    await expect(late.load()).rejects.toThrow('gone');
    expect([said, late.current()]).toEqual([[], null]);
    withLate(late, (m) => said.push(m.word));
    await late.load();
    await late.load();
    expect([said, calls]).toEqual([['again'], 2]);
  });
});
