// The Bookmarks tab: every bookmark, its label and group managed where it is listed.
import { memo, useCallback, useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from 'react';
import type { Bookmark, BookmarkGroup, OstraneApi, VerseId } from '../../client';
import { Segmented } from '../../chrome/Segmented';
import { useOfferUndo } from '../../shared/app-state';
import { bookmarkGroupSeam, removeBookmarkWithUndo } from '../bookmarks';
import { messageOf } from '../reason';
import { bookmarkSections, groupChangeSteps, moveArgs, queryOf, refText, type Sort } from './logic';
import { LibraryEmpty, LibraryList, LibraryRow, useLatest, useReturnFocus, useRowBudget, withinBudget } from './parts';

export interface BookmarksScreenProps {
  client: Partial<OstraneApi>;
  onGoTo: (verseId: VerseId) => void;
}

const SORTS = [
  { value: 'reference', label: 'Reference' },
  { value: 'recent', label: 'Recent' },
] as const;

type Lists = { bookmarks: Bookmark[]; groups: BookmarkGroup[] };

/**
 * Groups with only the members the bookmark list holds: the store may keep a removed bookmark's
 * id in a group, and it is neither counted, shown nor used as a place to move to.
 */
export function liveMembers(groups: readonly BookmarkGroup[], bookmarks: readonly Bookmark[]): BookmarkGroup[] {
  const ids = new Set(bookmarks.map((b) => b.id));
  return groups.filter((g) => !g.deleted).map((g) => (g.bookmarkIds.every((id) => ids.has(id)) ? g : { ...g, bookmarkIds: g.bookmarkIds.filter((id) => ids.has(id)) }));
}

/** Escape inside a form cancels it and stops there, so the Library stays. */
function escapeCancels(cancel: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    cancel();
  };
}

export function BookmarksScreen({ client, onGoTo }: BookmarksScreenProps) {
  if (typeof client.listBookmarks !== 'function') return <p className="qw-chrome-study-unavailable">Bookmarks are not available in this build.</p>;
  return <Bookmarks client={client} onGoTo={onGoTo} />;
}

function Bookmarks({ client, onGoTo }: BookmarksScreenProps) {
  const offerUndo = useOfferUndo();
  const [lists, setLists] = useState<Lists | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [readFailed, setReadFailed] = useState(false);
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState<Sort>('reference');
  const [making, setMaking] = useState(false);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [labelling, setLabelling] = useState<string | null>(null);
  const epoch = useRef(0);
  const canGroups = typeof client.setBookmarkGroup === 'function';
  const canMembers = typeof client.setBookmarkGroupMember === 'function';

  const read = useCallback(async () => {
    const asked = ++epoch.current;
    try {
      const [bookmarks, groups] = await Promise.all([
        client.listBookmarks!(),
        typeof client.listBookmarkGroups === 'function' ? client.listBookmarkGroups() : Promise.resolve([] as BookmarkGroup[]),
      ]);
      if (asked !== epoch.current) return;
      const live = bookmarks.filter((b) => !b.deleted);
      setLists({ bookmarks: live, groups: liveMembers(groups, live) });
      setReadFailed(false);
    } catch (e) {
      if (asked !== epoch.current) return;
      setReadFailed(true);
      setAlert(`Your bookmarks could not be read — ${messageOf(e)}`);
    }
  }, [client]);
  useEffect(() => {
    void read();
  }, [read]);

  /** Runs a write; a refusal says its own words; a fresh read follows either way. */
  const write = useCallback(
    async (refusal: string, run: () => Promise<unknown>): Promise<boolean> => {
      setAlert(null);
      try {
        await run();
        return true;
      } catch (e) {
        setAlert(`${refusal} — ${messageOf(e)}`);
        return false;
      } finally {
        void read();
      }
    },
    [read],
  );

  const q = queryOf(filter);
  const knownEmpty = lists !== null && !readFailed && lists.bookmarks.length === 0;
  const groups = lists?.groups ?? [];
  const sections = lists === null ? [] : bookmarkSections(lists.bookmarks, groups, q, sort);
  const anyShown = sections.some((s) => s.rows.length > 0);

  const createGroup = (name: string) => {
    const trimmed = name.trim();
    if (trimmed === '') return;
    setMaking(false);
    void write('The group could not be created', () => client.setBookmarkGroup!({ id: null, name: trimmed, delete: false }));
  };
  const remove = async (b: Bookmark) => {
    setAlert(null);
    const result = await removeBookmarkWithUndo(bookmarkGroupSeam(client), b);
    void read();
    if (result.state === 'refused') {
      setAlert(`The bookmark could not be removed — ${result.error === null ? result.reason : messageOf(result.error)}`);
      return;
    }
    const undo = result.undo;
    if (undo === null || offerUndo === null) return;
    offerUndo({ done: `Bookmark on ${refText(b.reference)} removed.`, undo, after: () => void read(), restored: 'Bookmark restored.', failed: 'The bookmark could not be put back.' });
  };

  const actions = useLatest({
    edit: (b: Bookmark) => setLabelling(b.id),
    editEnd: () => setLabelling(null),
    go: (b: Bookmark) => onGoTo(b.verseId),
    move: (b: Bookmark, groupId: string | null, dir: -1 | 1) => {
      // The group as last read: a row that did not redraw may hold an older copy.
      const group = lists?.groups.find((g) => g.id === groupId) ?? null;
      if (group === null) return;
      const args = moveArgs(group, b.id, dir);
      if (args !== null) void write('The order could not be changed', () => client.moveBookmarkInGroup!(args));
    },
    regroup: (b: Bookmark, groupId: string | null, to: string | null) => {
      const steps = groupChangeSteps(groupId, to, b.id);
      if (steps.length === 0) return;
      setAlert(null);
      void (async () => {
        try {
          for (const step of steps) {
            try {
              await client.setBookmarkGroupMember!(step.args);
            } catch (e) {
              setAlert(`${step.refusal} — ${messageOf(e)}`);
              return;
            }
          }
        } finally {
          void read();
        }
      })();
    },
    saveLabel: async (b: Bookmark, label: string): Promise<string | null> => {
      setAlert(null);
      try {
        await client.setBookmark!({ verseId: b.verseId, label, on: true });
        void read();
        return null;
      } catch (e) {
        return `The label could not be saved, and your text is still here. ${messageOf(e)}`;
      }
    },
    remove: (b: Bookmark) => void remove(b),
  });
  const canMove = typeof client.moveBookmarkInGroup === 'function';
  const groupsKey = groups.map((g) => `${g.id}\u0000${g.name}`).join('\u0001');
  const drawn = withinBudget(sections, useRowBudget(lists?.bookmarks.length ?? 0, `${q}|${sort}`));
  const row = (b: Bookmark, group: BookmarkGroup | null) => (
    <BookmarkRow key={`${group?.id ?? 'none'}:${b.id}`} bookmark={b} group={group} groups={groups} groupsKey={groupsKey} canMembers={canMembers} canMove={canMove} editing={labelling === b.id} actions={actions} />
  );

  return (
    <div className="qw-chrome-library-bookmarks">
      {alert !== null && (
        <p role="alert" className="qw-chrome-study-refused" data-bookmarks-state="failed">
          {alert}
        </p>
      )}
      {!knownEmpty && (
        <div className="qw-chrome-bookmarks-controls">
          <input className="zvo-input" type="search" aria-label="Filter bookmarks" placeholder="Filter bookmarks…" value={filter} onChange={(e) => setFilter(e.target.value)} />
          <Segmented label="Sort" value={sort} options={SORTS} onChange={setSort} />
        </div>
      )}
      {canGroups && !(knownEmpty && groups.length === 0) &&
        (making ? (
          <NameForm label="New group name" placeholder="Sermon — Sept 21" initial="" submit="Create group" onSubmit={createGroup} onCancel={() => setMaking(false)} cancelButton />
        ) : (
          <button type="button" className="zvo-btn zvo-btn-ghost" onClick={() => setMaking(true)}>
            New group…
          </button>
        ))}
      {lists === null && !readFailed && <p className="qw-chrome-sheet-status">Loading…</p>}
      {knownEmpty && (
        <LibraryEmpty tab="bookmarks" state="empty" title="No bookmarks yet">
          Open a verse and choose <strong>Bookmark</strong> to keep your place in it.
        </LibraryEmpty>
      )}
      {lists !== null && !knownEmpty && !anyShown && q !== '' && (
        <LibraryEmpty tab="bookmarks" state="no-match" title={`No bookmark matches “${filter.trim()}”.`}>
          Clear the filter to see all of your bookmarks.
        </LibraryEmpty>
      )}
      <div className="qw-chrome-library-groups">
        {drawn.map((s) =>
          s.group !== null ? (
            <section key={s.group.id} className="qw-chrome-bookmark-group" aria-label={s.group.name}>
              <h3 className="zvo-settings-group-title">
                {renaming === s.group.id ? (
                  <NameForm
                    label={`Rename ${s.group.name}`}
                    initial={s.group.name}
                    submit="Rename"
                    onSubmit={(name) => {
                      const g = s.group!;
                      setRenaming(null);
                      const trimmed = name.trim();
                      if (trimmed !== '' && trimmed !== g.name) void write('The group could not be renamed', () => client.setBookmarkGroup!({ id: g.id, name: trimmed, delete: false }));
                    }}
                    onCancel={() => setRenaming(null)}
                  />
                ) : canGroups ? (
                  <button type="button" className="zvo-link qw-chrome-bookmark-rename" onClick={() => setRenaming(s.group!.id)}>
                    {s.group.name}
                  </button>
                ) : (
                  <span>{s.group.name}</span>
                )}{' '}
                <span className="qw-chrome-bookmark-count">{s.group.bookmarkIds.length}</span>
                {canGroups && (
                  <button
                    type="button"
                    className="zvo-btn zvo-btn-ghost"
                    onClick={() => {
                      const g = s.group!;
                      void write('The group could not be removed', () => client.setBookmarkGroup!({ id: g.id, name: g.name, delete: true }));
                    }}
                  >
                    Delete group
                  </button>
                )}
              </h3>
              <LibraryList>{s.rows.map((b) => row(b, s.group))}</LibraryList>
            </section>
          ) : s.rows.length === 0 ? null : (
            <section key="ungrouped" className="qw-chrome-bookmark-group" aria-label="Ungrouped">
              {groups.length > 0 && <h3 className="zvo-settings-group-title">Ungrouped</h3>}
              <LibraryList>{s.rows.map((b) => row(b, null))}</LibraryList>
            </section>
          ),
        )}
      </div>
    </div>
  );
}

function NameForm({
  label,
  placeholder,
  initial,
  submit,
  onSubmit,
  onCancel,
  cancelButton = false,
}: {
  label: string;
  placeholder?: string;
  initial: string;
  submit: string;
  onSubmit: (name: string) => void;
  onCancel: () => void;
  cancelButton?: boolean;
}) {
  const [name, setName] = useState(initial);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const go = (e: FormEvent) => {
    e.preventDefault();
    onSubmit(name);
  };
  return (
    <form className="qw-chrome-library-row-form" onSubmit={go} onKeyDown={escapeCancels(onCancel)}>
      <input ref={field} className="zvo-input" aria-label={label} placeholder={placeholder} value={name} onChange={(e) => setName(e.target.value)} />
      <button type="submit" className="zvo-btn zvo-btn-primary">
        {submit}
      </button>
      {cancelButton && (
        <button type="button" className="zvo-btn zvo-btn-ghost" onClick={onCancel}>
          Cancel
        </button>
      )}
    </form>
  );
}

type RowActions = {
  edit: (b: Bookmark) => void;
  editEnd: () => void;
  go: (b: Bookmark) => void;
  move: (b: Bookmark, groupId: string | null, dir: -1 | 1) => void;
  regroup: (b: Bookmark, groupId: string | null, to: string | null) => void;
  saveLabel: (b: Bookmark, label: string) => Promise<string | null>;
  remove: (b: Bookmark) => void;
};

interface RowProps {
  bookmark: Bookmark;
  group: BookmarkGroup | null;
  groups: BookmarkGroup[];
  /** The groups' ids and names: a fresh read that changed neither redraws no row. */
  groupsKey: string;
  canMembers: boolean;
  canMove: boolean;
  editing: boolean;
  actions: RowActions;
}

/** The group list draws every group only once it is reached, so a long Library stays light. */
function GroupSelect({ reference, group, groups, onChange }: { reference: string; group: BookmarkGroup | null; groups: BookmarkGroup[]; onChange: (to: string | null) => void }) {
  const [full, setFull] = useState(false);
  const shown = full ? groups : group === null ? [] : [group];
  return (
    <select
      className="zvo-select"
      aria-label={`Group for ${reference}`}
      value={group?.id ?? ''}
      onFocus={() => setFull(true)}
      onPointerDown={() => setFull(true)}
      onChange={(e) => onChange(e.target.value === '' ? null : e.target.value)}
    >
      <option value="">No group</option>
      {shown.map((g) => (
        <option key={g.id} value={g.id}>
          {g.name}
        </option>
      ))}
    </select>
  );
}

const sameBookmark = (a: Bookmark, b: Bookmark) =>
  a.id === b.id && a.verseId === b.verseId && a.label === b.label && a.reference === b.reference && a.preview === b.preview;

/** A fresh read makes new objects; a row redraws only when what it shows changed. */
const sameRow = (a: RowProps, b: RowProps) =>
  sameBookmark(a.bookmark, b.bookmark) &&
  (a.group?.id ?? null) === (b.group?.id ?? null) &&
  (a.group?.name ?? null) === (b.group?.name ?? null) &&
  (a.group?.bookmarkIds.length ?? 0) === (b.group?.bookmarkIds.length ?? 0) &&
  a.groupsKey === b.groupsKey &&
  a.canMembers === b.canMembers &&
  a.canMove === b.canMove &&
  a.editing === b.editing &&
  a.actions === b.actions;

const BookmarkRow = memo(function BookmarkRow(p: RowProps) {
  const b = p.bookmark;
  const a = p.actions;
  const ref = refText(b.reference);
  const editRef = useReturnFocus(p.editing);
  const label = b.label !== '' && !p.editing ? <span className="qw-chrome-bookmark-label">{b.label}</span> : undefined;
  return (
    <LibraryRow
      kind="bookmark"
      rowId={b.id}
      reference={ref}
      aside={label}
      onGo={() => a.go(b)}
      editor={p.editing ? <LabelEditor bookmark={b} reference={ref} onSave={(l) => a.saveLabel(b, l)} onDone={a.editEnd} /> : undefined}
      actions={
        <>
          {p.group !== null && p.canMove && p.group.bookmarkIds.length > 1 && (
            <>
              <button type="button" className="zvo-iconbtn qw-chrome-library-row-act" aria-label={`Move ${ref} up`} onClick={() => a.move(b, p.group?.id ?? null, -1)}>
                ↑
              </button>
              <button type="button" className="zvo-iconbtn qw-chrome-library-row-act" aria-label={`Move ${ref} down`} onClick={() => a.move(b, p.group?.id ?? null, 1)}>
                ↓
              </button>
            </>
          )}
          {p.groups.length > 0 && p.canMembers && <GroupSelect reference={ref} group={p.group} groups={p.groups} onChange={(to) => a.regroup(b, p.group?.id ?? null, to)} />}
          <button ref={editRef} type="button" className="zvo-btn zvo-btn-ghost qw-chrome-library-row-act" aria-label={`Edit label for ${ref}`} onClick={() => a.edit(b)}>
            Edit
          </button>
          <button type="button" className="zvo-btn zvo-btn-ghost qw-chrome-library-row-remove" aria-label={`Remove bookmark on ${ref}`} onClick={() => a.remove(b)}>
            Remove
          </button>
        </>
      }
    >
      <span className="qw-chrome-library-row-text qw-chrome-bookmark-preview">{b.preview}</span>
    </LibraryRow>
  );
}, sameRow);

function LabelEditor({ bookmark, reference, onSave, onDone }: { bookmark: Bookmark; reference: string; onSave: (label: string) => Promise<string | null>; onDone: () => void }) {
  const [text, setText] = useState(bookmark.label);
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const save = async (e: FormEvent) => {
    e.preventDefault();
    const label = text.trim();
    // The same words write nothing: a write would stamp the record and move it in Recent.
    if (label === bookmark.label) {
      onDone();
      return;
    }
    setSaving(true);
    setProblem(null);
    const refused = await onSave(label);
    setSaving(false);
    if (refused === null) onDone();
    else setProblem(refused);
  };
  return (
    <form className="qw-chrome-library-row-form" onSubmit={(e) => void save(e)} onKeyDown={escapeCancels(onDone)}>
      <input ref={field} className="zvo-input" aria-label={`Label for ${reference}`} placeholder="A label, if you want one" value={text} onChange={(e) => setText(e.target.value)} />
      <button type="submit" className="zvo-btn zvo-btn-primary" disabled={saving}>
        {saving ? 'Saving…' : 'Save'}
      </button>
      <button type="button" className="zvo-btn zvo-btn-ghost" onClick={onDone}>
        Cancel
      </button>
      {problem !== null && <p role="alert">{problem}</p>}
      <span className="qw-chrome-library-row-text qw-chrome-bookmark-preview">{bookmark.preview}</span>
    </form>
  );
}
