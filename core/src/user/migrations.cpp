/*
 * Holds the database schema as a list of SQL steps and applies the ones a file still lacks.
 * SQLite's user_version counts the steps already done, so step n sits at STEPS[n - 1]. migrate
 * starts with check_version, which stops it on a version outside the known range, and then runs
 * each remaining step in a transaction of its own together with the new version number.
 */
#include "user/migrations.hpp"

#include <string>

namespace ostrane::user::migrations {

namespace {

// Deletion is marked by setting deleted_at, and the live indexes cover only rows where it is null,
// so a query can use them only if it asks for deleted_at IS NULL too. The CHECKs want both offsets
// or neither, and a deleted_at no later than updated_at, so a write that marks a row deleted has
// to move updated_at along with it. A color starts with a lowercase letter: sky-2 passes, 2-sky
// does not.
constexpr const char* STEP_1 = R"sql(
CREATE TABLE highlights (
  id TEXT PRIMARY KEY,
  verse_id INTEGER NOT NULL,
  quote TEXT NOT NULL,
  content_sha256 TEXT NOT NULL,
  start_offset INTEGER,
  end_offset INTEGER,
  color TEXT NOT NULL,
  stale INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  device_id TEXT NOT NULL,
  content_version TEXT NOT NULL,
  CHECK ((start_offset IS NULL) = (end_offset IS NULL)),
  CHECK (start_offset IS NULL OR start_offset <= end_offset),
  CHECK (stale IN (0, 1)),
  CHECK (deleted_at IS NULL OR deleted_at <= updated_at),
  CHECK (color GLOB '[a-z]*' AND color NOT GLOB '*[^a-z0-9-]*' AND length(color) <= 32)
);
CREATE INDEX idx_highlights_live ON highlights(verse_id) WHERE deleted_at IS NULL;

CREATE TABLE notes (
  id TEXT PRIMARY KEY,
  verse_id INTEGER NOT NULL,
  quote TEXT NOT NULL,
  content_sha256 TEXT NOT NULL,
  start_offset INTEGER,
  end_offset INTEGER,
  body_kind TEXT NOT NULL DEFAULT 'text',
  body_text TEXT NOT NULL DEFAULT '',
  body_blob BLOB,
  body_mime TEXT,
  stale INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  device_id TEXT NOT NULL,
  content_version TEXT NOT NULL,
  CHECK ((start_offset IS NULL) = (end_offset IS NULL)),
  CHECK (start_offset IS NULL OR start_offset <= end_offset),
  CHECK (stale IN (0, 1)),
  CHECK (deleted_at IS NULL OR deleted_at <= updated_at)
);
CREATE INDEX idx_notes_live ON notes(verse_id) WHERE deleted_at IS NULL;

CREATE TABLE note_conflicts (
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL REFERENCES notes(id),
  body_kind TEXT NOT NULL,
  body_text TEXT NOT NULL,
  body_blob BLOB,
  body_mime TEXT,
  updated_at INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  device_name TEXT NOT NULL DEFAULT '',
  seen INTEGER NOT NULL DEFAULT 0,
  CHECK (seen IN (0, 1))
);
CREATE INDEX idx_note_conflicts_unseen ON note_conflicts(note_id) WHERE seen = 0;

CREATE TABLE bookmarks (
  id TEXT PRIMARY KEY,
  verse_id INTEGER NOT NULL,
  label TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  device_id TEXT NOT NULL,
  content_version TEXT NOT NULL,
  CHECK (deleted_at IS NULL OR deleted_at <= updated_at)
);
CREATE INDEX idx_bookmarks_live ON bookmarks(verse_id) WHERE deleted_at IS NULL;

CREATE TABLE reading_position (
  scope TEXT PRIMARY KEY,
  verse_id INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);

CREATE TABLE kv (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// ALTER TABLE checks an added CHECK against the rows already there (SQLite 3.37 and later;
// Store::open refuses older libraries), so a verse note at a chapter id fails this step.
constexpr const char* STEP_2 = R"sql(
ALTER TABLE notes ADD COLUMN scope TEXT NOT NULL DEFAULT 'verse' CHECK (
  scope IN ('verse','chapter','book')
  AND (scope <> 'verse'   OR (verse_id % 1000) <> 0)
  AND (scope <> 'chapter' OR ((verse_id % 1000) = 0 AND (verse_id / 1000) % 1000 <> 0
       AND quote = '' AND start_offset IS NULL AND end_offset IS NULL))
  AND (scope <> 'book'    OR ((verse_id % 1000000) = 0
       AND quote = '' AND start_offset IS NULL AND end_offset IS NULL))
);
)sql";

// group_id and bookmark_id carry no REFERENCES clause, so an item can be stored while its group or
// bookmark has no row. rank is text and sorts as text, where '10' comes before '9'; the id after
// it in the index settles equal ranks.
constexpr const char* STEP_3 = R"sql(
CREATE TABLE bookmark_group (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  device_id TEXT NOT NULL,
  content_version TEXT NOT NULL,
  CHECK (deleted_at IS NULL OR deleted_at <= updated_at)
);
CREATE INDEX idx_bookmark_group_live ON bookmark_group(name) WHERE deleted_at IS NULL;

CREATE TABLE bookmark_group_item (
  id TEXT PRIMARY KEY,
  group_id TEXT NOT NULL,
  bookmark_id TEXT NOT NULL,
  rank TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER,
  device_id TEXT NOT NULL,
  content_version TEXT NOT NULL,
  CHECK (deleted_at IS NULL OR deleted_at <= updated_at),
  CHECK (rank <> '')
);
CREATE INDEX idx_bookmark_group_item_order ON bookmark_group_item(group_id, rank, id)
  WHERE deleted_at IS NULL;
)sql";

// Needs one entry for each version up to CURRENT_VERSION, because migrate indexes it by version
// number. New steps go at the end: a file already past a step never runs it again, so an edit to
// an old step would not reach that file.
constexpr const char* STEPS[] = {STEP_1, STEP_2, STEP_3};

// SQLite reports 0 for a database whose version was never set, which makes migrate start from the
// first step.
Result<std::int64_t> read_version(db::Connection& conn) {
  db::Statement st = TRY(conn.prepare("PRAGMA user_version"));
  bool row = TRY(st.step());
  if (!row) return Error::sqlite("PRAGMA user_version gave no row");
  return TRY(st.column_int(0));
}

}  // namespace

Result<std::int64_t> check_version(db::Connection& conn) {
  const std::int64_t v = TRY(read_version(conn));
  if (v < 0) return Error::schema_invalid(v);
  if (v > CURRENT_VERSION) return Error::schema_too_new(v, CURRENT_VERSION);
  return v;
}

// Only moves forward: a target at or below the file's version runs nothing. From version 1 with
// target 3, s takes 2 and 3 and runs STEPS[1] and STEPS[2].
Result<void> migrate(db::Connection& conn, std::int64_t target) {
  const std::int64_t v = TRY(check_version(conn));
  if (target > CURRENT_VERSION) target = CURRENT_VERSION;
  for (std::int64_t s = v + 1; s <= target; ++s) {
    db::Transaction tx = TRY(db::Transaction::begin(conn));
    TRY(conn.exec(STEPS[s - 1]));
    TRY(conn.exec(("PRAGMA user_version = " + std::to_string(s)).c_str()));
    TRY(tx.commit());
  }
  return ok();
}

}  // namespace ostrane::user::migrations
