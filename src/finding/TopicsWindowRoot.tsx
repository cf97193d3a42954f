// The topics window: only the panel, the theme and the study seam. A followed citation asks the
// main window to go there through the engine.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { getApi, initApi, subscribeMenuCommands, type OstraneApi } from '../client';
import type { VerseId } from '../client/records';
import { PrefsProvider } from '../shared/prefs-provider';
import { createStudySource } from '../study/source';
import { errorMessage } from './errors';
import { emptyMemory, type TopicMemory } from './topics-memory';
import { TopicsPanel } from './TopicsPanel';
import { dropTopicRequest, loadTopicsSession, noteTopicFollow, readTopicRequest, saveTopicsSession, watchTopicRequests } from './topics-session';

export const TOPICS_WINDOW_START_MS = 10_000;
const LATE = 'the topical index did not open. Close this window and try again — the reader itself is unaffected.';

function sessionMemory(): TopicMemory {
  const stored = loadTopicsSession();
  const m: TopicMemory = { ...emptyMemory(), ...stored };
  m.changed = () => saveTopicsSession({ ...m, place: m.place, pages: m.pages });
  return m;
}

export function TopicsWindowRoot() {
  const [client, setClient] = useState<OstraneApi | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [request, setRequest] = useState<{ topicId: number; at: number } | null>(null);
  const memory = useMemo(sessionMemory, []);

  useEffect(() => {
    let live = true;
    const late = setTimeout(() => live && setFailed((f) => f ?? LATE), TOPICS_WINDOW_START_MS);
    initApi().then(
      () => {
        if (!live) return;
        clearTimeout(late);
        setClient(getApi());
      },
      (e: unknown) => live && setFailed(errorMessage(e)),
    );
    return () => {
      live = false;
      clearTimeout(late);
    };
  }, []);

  // A request is read and removed, so it is honoured once whichever event comes first.
  const take = useCallback(() => {
    const r = readTopicRequest();
    if (r === null) return;
    dropTopicRequest();
    setRequest(r);
  }, []);
  useEffect(() => {
    take();
    return watchTopicRequests(take);
  }, [take]);

  // The field's own undo is the one the menu's Undo runs here.
  useEffect(
    () =>
      subscribeMenuCommands((id) => {
        const field = document.activeElement;
        if (id === 'edit.undo' && (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) document.execCommand('undo');
      }),
    [],
  );

  const source = useMemo(() => (client === null ? null : createStudySource(client)), [client]);
  const onFollow = useCallback((key: string, verseId: VerseId) => {
    noteTopicFollow(key, verseId);
  }, []);
  const onOpenVerse = useCallback(
    (verseId: VerseId) => {
      client?.requestGoToVerse(verseId).catch((e: unknown) => setFailed(errorMessage(e)));
    },
    [client],
  );

  let body;
  if (failed !== null)
    body = (
      <p className="qw-chrome-study-refused" role="alert">
        {`The topical index could not be opened — ${failed}`}
      </p>
    );
  else if (source === null) body = null;
  else
    body = (
      <TopicsPanel
        key={request?.at ?? 0}
        source={source}
        onOpenVerse={onOpenVerse}
        onFollow={onFollow}
        {...(request === null ? {} : { initialTopicId: request.topicId })}
        memory={memory}
      />
    );
  return (
    <PrefsProvider>
      <div className="qw-topicsw">{body}</div>
    </PrefsProvider>
  );
}
