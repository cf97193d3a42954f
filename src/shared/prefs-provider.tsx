// The preference state: defaults at once, the stored file laid over them when it answers,
// and every change applied and written at once, one key at a time.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { loadPrefsChecked, savePrefRaw, takeStartPrefs, type EarlyAnswer } from '../client';
import { setTheme, type Density } from '../design/zvo-theme';
import { COARSE, DARK_SCHEME, matchesNow, useMediaQuery } from './layout';
import { coerce, DEFAULT_SIZE, renderedSize, stepSize, type PrefKey, type Prefs } from './prefs';

export type PrefUpdate<K extends PrefKey> = Prefs[K] | ((current: Prefs[K]) => Prefs[K]);

export interface PrefsState {
  prefs: Prefs;
  setPref: <K extends PrefKey>(key: K, value: PrefUpdate<K>) => void;
  loaded: boolean;
  freshStore: boolean;
  effectiveMode: 'light' | 'dark';
  /** Called with the key just before a change that reflows the column (size, presentation). */
  onBeforeReflow: (listener: (key: PrefKey) => void) => () => void;
}

const PrefsContext = createContext<PrefsState | null>(null);

const REFLOWING: ReadonlySet<PrefKey> = new Set<PrefKey>(['read.scriptureSize', 'read.presentation']);

export interface PrefsStore {
  /** Rejects when the file could not be read at all (not when it is empty). */
  load: () => Promise<Record<string, unknown>>;
  save: (key: string, value: unknown) => Promise<void>;
  /** A read begun before the provider mounted, handed over once; its answer, if in, is the first state. */
  takeEarly?: () => EarlyAnswer<Record<string, unknown>> | null;
}

const shellStore: PrefsStore = { load: loadPrefsChecked, save: savePrefRaw, takeEarly: takeStartPrefs };

function storedObject(answer: unknown): Record<string, unknown> {
  return answer !== null && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
}

function sayUnreadable(e: unknown): void {
  // Defaults stand in; the file is no fresh store, and only keys changed from here on are written.
  const reason = e instanceof Error && e.message !== '' ? e.message : String(e);
  console.error(`ostrane: the preferences could not be read — ${reason}; the defaults are in use`);
}

export function PrefsProvider({ children, store = shellStore }: { children: ReactNode; store?: PrefsStore }) {
  // An answer already in takes the place of the defaults from the first render on.
  const [start] = useState(() => {
    const early = store.takeEarly?.() ?? null;
    return { early, answered: early?.settled ?? null };
  });
  const answered = start.answered;
  const [prefs, setPrefs] = useState<Prefs>(() =>
    coerce(answered?.ok === true ? storedObject(answered.value) : {}, matchesNow(COARSE)),
  );
  const [loaded, setLoaded] = useState(answered !== null);
  const [freshStore, setFreshStore] = useState(answered?.ok === true && Object.keys(storedObject(answered.value)).length === 0);
  const latest = useRef(prefs);
  const setBeforeLoad = useRef(new Set<PrefKey>());
  const loadedRef = useRef(answered !== null);
  const failureSaid = useRef(false);
  const reflowListeners = useRef(new Set<(key: PrefKey) => void>());
  const storeRef = useRef(store);
  storeRef.current = store;

  useEffect(() => {
    if (answered !== null) {
      if (!answered.ok && !failureSaid.current) {
        failureSaid.current = true;
        sayUnreadable(answered.error);
      }
      return;
    }
    let live = true;
    (start.early?.promise ?? storeRef.current.load()).then(
      (answer) => {
        if (!live) return;
        const stored = storedObject(answer);
        const next = coerce(stored, matchesNow(COARSE)) as unknown as Record<string, unknown>;
        // A key changed while the file was being read keeps the reader's choice.
        const current = latest.current as unknown as Record<string, unknown>;
        for (const key of setBeforeLoad.current) next[key] = current[key];
        setBeforeLoad.current.clear();
        latest.current = next as unknown as Prefs;
        loadedRef.current = true;
        setPrefs(latest.current);
        setFreshStore(Object.keys(stored).length === 0);
        setLoaded(true);
      },
      (e: unknown) => {
        if (!live) return;
        sayUnreadable(e);
        loadedRef.current = true;
        setBeforeLoad.current.clear();
        setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
  }, [answered, start]);

  const setPref = useCallback(<K extends PrefKey>(key: K, value: PrefUpdate<K>) => {
    const current = latest.current;
    const nextValue =
      typeof value === 'function' ? (value as (c: Prefs[K]) => Prefs[K])(current[key]) : (value as Prefs[K]);
    if (REFLOWING.has(key) && nextValue !== current[key]) {
      for (const listener of Array.from(reflowListeners.current)) {
        try {
          listener(key);
        } catch (e) {
          console.error('ostrane: a reflow listener failed', e);
        }
      }
    }
    latest.current = { ...current, [key]: nextValue };
    if (!loadedRef.current) setBeforeLoad.current.add(key);
    setPrefs(latest.current);
    storeRef.current.save(key, nextValue).catch(() => {
      console.error(`ostrane: the preference "${key}" could not be saved`);
    });
  }, []);

  const onBeforeReflow = useCallback((listener: (key: PrefKey) => void) => {
    reflowListeners.current.add(listener);
    return () => {
      reflowListeners.current.delete(listener);
    };
  }, []);

  const systemDark = useMediaQuery(DARK_SCHEME);
  const mode = prefs['theme.mode'];
  const effectiveMode: 'light' | 'dark' = mode === 'system' ? (systemDark ? 'dark' : 'light') : mode === 'dark' ? 'dark' : 'light';
  const density = prefs['ui.density'];
  const accent = prefs['theme.accent'];

  useEffect(() => {
    const known: readonly string[] = ['comfortable', 'compact', 'dense'];
    setTheme(effectiveMode, (known.includes(density) ? density : 'compact') as Density, accent, 'ostrane');
  }, [effectiveMode, density, accent]);

  const value = useMemo<PrefsState>(
    () => ({ prefs, setPref, loaded, freshStore, effectiveMode, onBeforeReflow }),
    [prefs, setPref, loaded, freshStore, effectiveMode, onBeforeReflow],
  );
  return <PrefsContext.Provider value={value}>{children}</PrefsContext.Provider>;
}

export function usePrefs(): PrefsState {
  const value = useContext(PrefsContext);
  if (value === null) throw new Error('usePrefs needs a PrefsProvider');
  return value;
}

export function usePrefsOptional(): PrefsState | null {
  return useContext(PrefsContext);
}

export interface ScriptureSize {
  size: number;
  following: boolean;
  systemAvailable: boolean;
  step: (direction: -1 | 0 | 1) => void;
  set: (px: number) => void;
  setFollowing: (on: boolean) => void;
}

/** The one resolver of the scripture size; this web view reports no system text size. */
export function useScriptureSize(): ScriptureSize {
  const { prefs, setPref } = usePrefs();
  const size = renderedSize(prefs['read.scriptureSize']);
  const set = useCallback(
    (px: number) => {
      setPref('read.scriptureSize', px);
    },
    [setPref],
  );
  const step = useCallback(
    (direction: -1 | 0 | 1) => {
      set(direction === 0 ? DEFAULT_SIZE : stepSize(size, direction));
    },
    [set, size],
  );
  const setFollowing = useCallback(
    (on: boolean) => {
      setPref('read.sizeFollowsSystem', on);
    },
    [setPref],
  );
  return useMemo(() => ({ size, following: false, systemAvailable: false, step, set, setFollowing }), [size, step, set, setFollowing]);
}
