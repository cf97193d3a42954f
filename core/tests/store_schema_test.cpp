// The store handle, the schema and its migrations.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <set>

#include "store_fixture.hpp"
#include "user/kv.hpp"
#include "user/migrations.hpp"

using namespace ostrane;
using namespace store_test;
using user::Store;

namespace {

std::int64_t user_version(db::Connection& c) {
  auto st = c.prepare("PRAGMA user_version");
  EXPECT_TRUE(st.ok());
  EXPECT_TRUE(st->step().value());
  return st->column_int(0).value();
}

// The NOT LIKE drops SQLite's own objects, such as the automatic indexes behind primary keys, so
// the tests list just what the migrations create. Returning a set makes the comparison independent
// of creation order.
std::set<std::string> names(db::Connection& c, const char* type) {
  auto st = c.prepare("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'");
  EXPECT_TRUE(st->bind_text(1, type).ok());
  std::set<std::string> out;
  while (st->step().value()) out.insert(st->column_text(0).value());
  return out;
}

// Goes round Store::open, so no migration runs and no device id is written. Tests use it to
// prepare a file before the store sees it and to look at what a failed open left behind.
db::Connection raw_open(const std::string& path) {
  auto c = db::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

// A file left at an older version by running only the first steps.
void make_file_at(const std::string& path, std::int64_t version) {
  db::Connection c = raw_open(path);
  // An ASSERT that fails returns from the function it stands in, so it ends this helper and not
  // the calling test. It also needs a void function, so the helper cannot hand back a result.
  ASSERT_TRUE(user::migrations::migrate(c, version).ok());
  ASSERT_EQ(user_version(c), version);
}

void set_version(const std::string& path, std::int64_t v) {
  db::Connection c = raw_open(path);
  ASSERT_TRUE(c.exec(("PRAGMA user_version = " + std::to_string(v)).c_str()).ok());
}

}  // namespace

TEST(StoreOpen, FreshFileHasTheWholeSchemaAndAKeptDeviceId) {
  TempDir dir;
  TestClock clock;
  const std::string path = dir.file("ostrane.sqlite");
  std::string first_id;
  {
    auto store = open_store(path, clock);
    ASSERT_TRUE(store);
    first_id = store->device_id();
    // 36 characters is the text form of a UUID, 8-4-4-4-12 with hyphens. Index 14 comes after 8 +
    // 1 + 4 + 1 characters, so it is the first digit of the third group, where the UUID version
    // stands.
    EXPECT_EQ(first_id.size(), 36u);
    EXPECT_EQ(first_id[14], '7');
    // Creating the schema and storing the device id must not pass for an edit: after an open
    // nothing is pending and nothing is counted.
    EXPECT_EQ(store->pending_change_at.load(), 0);
    EXPECT_EQ(store->change_count.load(), 0u);
    EXPECT_EQ(store->imported_peers_fingerprint.load(), 0u);
    EXPECT_EQ(store->device_name(), "Test device");
    EXPECT_EQ(store->content_version(), CONTENT_V1);
    store->with_conn([](db::Connection& c) {
      EXPECT_EQ(user_version(c), 3);
      EXPECT_EQ(names(c, "table"),
                (std::set<std::string>{"highlights", "notes", "note_conflicts", "bookmarks", "reading_position", "kv",
                                       "bookmark_group", "bookmark_group_item"}));
      EXPECT_EQ(names(c, "index"),
                (std::set<std::string>{"idx_highlights_live", "idx_notes_live", "idx_note_conflicts_unseen",
                                       "idx_bookmarks_live", "idx_bookmark_group_live",
                                       "idx_bookmark_group_item_order"}));
      EXPECT_TRUE(names(c, "trigger").empty());
      EXPECT_TRUE(names(c, "view").empty());
      // WAL mode is recorded in the file, but foreign_keys is a setting of each connection. It has
      // to be asked on the store's own connection, as a raw one would say nothing about what the
      // store turned on.
      auto jm = c.prepare("PRAGMA journal_mode");
      EXPECT_TRUE(jm->step().value());
      EXPECT_EQ(jm->column_text(0).value(), "wal");
      auto fk = c.prepare("PRAGMA foreign_keys");
      EXPECT_TRUE(fk->step().value());
      EXPECT_EQ(fk->column_int(0).value(), 1);
    });
    EXPECT_EQ(user::kv::get_kv(*store, "device_id"), first_id);
  }
  auto again = open_store(path, clock);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->device_id(), first_id);
}

TEST(StoreOpen, StoredDeviceIdIsUsedUnchecked) {
  TempDir dir;
  TestClock clock;
  const std::string path = dir.file("ostrane.sqlite");
  // No store has opened this file yet, so the id below is in place before the first open. That
  // open must take 'x' as it stands, although it is no UUID.
  make_file_at(path, 3);
  {
    db::Connection c = raw_open(path);
    ASSERT_TRUE(c.exec("INSERT INTO kv (key, value) VALUES ('device_id', 'x')").ok());
  }
  auto store = open_store(path, clock);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->device_id(), "x");
}

TEST(StoreOpen, UnreadableDeviceIdFailsTheOpen) {
  TempDir dir;
  TestClock clock;
  const std::string path = dir.file("ostrane.sqlite");
  make_file_at(path, 3);
  {
    db::Connection c = raw_open(path);
    // x'ff00' is a blob literal whose bytes are not valid UTF-8. The insert succeeds, so the
    // failure comes from the open that follows, which must report an error and not quietly make a
    // new id.
    ASSERT_TRUE(c.exec("INSERT INTO kv (key, value) VALUES ('device_id', x'ff00')").ok());
  }
  auto r = Store::open(path, "d", CONTENT_V1, clock.fn());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
}

TEST(StoreOpen, PathWithNulFails) {
  TestClock clock;
  // The explicit length 8 keeps the NUL and the b after it. Built from the bare literal, the
  // string would end at /tmp/a, an ordinary path, and the case would be lost.
  auto r = Store::open(std::string("/tmp/a\0b", 8), "d", CONTENT_V1, clock.fn());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
}

TEST(StoreOpen, NewerOrNegativeVersionsAreRefusedAndLeftUntouched) {
  struct Case {
    std::int64_t version;
    Error::Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {4, Error::Kind::SchemaTooNew,
       "this annotations database was written by a newer version of Ostrane (schema 4; this build understands up "
       "to 3). Update the app."},
      {7, Error::Kind::SchemaTooNew,
       "this annotations database was written by a newer version of Ostrane (schema 7; this build understands up "
       "to 3). Update the app."},
      {-1, Error::Kind::SchemaInvalid,
       "this annotations database's schema version is not valid (found -1); the file may be damaged, or may not "
       "have been written by Ostrane."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TempDir dir;
    TestClock clock;
    const std::string path = dir.file("ostrane.sqlite");
    // The tables are those of a real version 1 file and only the number is changed afterwards, so
    // the refusal can rest on nothing but the version.
    make_file_at(path, 1);
    set_version(path, c.version);
    const std::string before = read_file(path);
    auto r = Store::open(path, "d", CONTENT_V1, clock.fn());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().message(), c.message);
    // Switching a database to WAL writes to the file header. The version therefore has to be
    // checked before the journal mode is set, or these bytes would differ from the copy taken
    // before the open.
    EXPECT_EQ(read_file(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

TEST(StoreMigrations, Version1And2FilesReachVersion3KeepingTheirRows) {
  TempDir dir;
  TestClock clock;
  const std::string v1 = dir.file("v1.sqlite");
  make_file_at(v1, 1);
  {
    db::Connection c = raw_open(v1);
    ASSERT_TRUE(c.exec("INSERT INTO notes (id, verse_id, quote, content_sha256, created_at, updated_at, device_id, "
                       "content_version) VALUES ('n1', 43003016, 'q', 'd', 1, 1, 'dev', 'cv')")
                    .ok());
  }
  auto s1 = open_store(v1, clock);
  ASSERT_TRUE(s1);
  s1->with_conn([](db::Connection& c) {
    EXPECT_EQ(user_version(c), 3);
    auto st = c.prepare("SELECT scope FROM notes WHERE id = 'n1'");
    ASSERT_TRUE(st->step().value());
    // The row was written without a scope, so the migration has to supply one. Id 43003016 reads
    // as book 43, chapter 3, verse 16, which fits 'verse'.
    EXPECT_EQ(st->column_text(0).value(), "verse");
    EXPECT_TRUE(names(c, "table").count("bookmark_group_item"));
  });

  const std::string v2 = dir.file("v2.sqlite");
  make_file_at(v2, 2);
  {
    db::Connection c = raw_open(v2);
    // Version 2 already has the scope column. This note has a chapter id, ending in 000, and an
    // empty quote; its scope must come through step 3 as it is.
    ASSERT_TRUE(c.exec("INSERT INTO notes (id, verse_id, quote, content_sha256, created_at, updated_at, device_id, "
                       "content_version, scope) VALUES ('c1', 43003000, '', '', 1, 1, 'dev', 'cv', 'chapter')")
                    .ok());
    EXPECT_FALSE(names(c, "table").count("bookmark_group"));
  }
  auto s2 = open_store(v2, clock);
  ASSERT_TRUE(s2);
  s2->with_conn([](db::Connection& c) {
    EXPECT_EQ(user_version(c), 3);
    auto st = c.prepare("SELECT scope FROM notes WHERE id = 'c1'");
    ASSERT_TRUE(st->step().value());
    EXPECT_EQ(st->column_text(0).value(), "chapter");
    EXPECT_TRUE(names(c, "table").count("bookmark_group"));
  });
}

TEST(StoreMigrations, FailingStepLeavesTheFileAtItsVersion) {
  TempDir dir;
  TestClock clock;
  const std::string path = dir.file("ostrane.sqlite");
  make_file_at(path, 1);
  {
    db::Connection c = raw_open(path);
    // A verse note on a chapter id breaks the check that step 2 adds.
    ASSERT_TRUE(c.exec("INSERT INTO notes (id, verse_id, quote, content_sha256, created_at, updated_at, device_id, "
                       "content_version) VALUES ('bad', 43003000, 'q', 'd', 1, 1, 'dev', 'cv')")
                    .ok());
  }
  auto r = Store::open(path, "d", CONTENT_V1, clock.fn());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  db::Connection c = raw_open(path);
  EXPECT_EQ(user_version(c), 1);
  auto cols = c.prepare("SELECT count(*) FROM pragma_table_info('notes') WHERE name = 'scope'");
  ASSERT_TRUE(cols->step().value());
  EXPECT_EQ(cols->column_int(0).value(), 0);
}

// Each row is inserted on its own; the table says whether the schema lets it in.
TEST(StoreSchema, ChecksAcceptAndRefuseRows) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("ostrane.sqlite"), clock);
  ASSERT_TRUE(store);
  const std::string hl = "INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, "
                         "created_at, updated_at, deleted_at, device_id, content_version) VALUES ";
  const std::string note = "INSERT INTO notes (id, verse_id, quote, content_sha256, start_offset, end_offset, "
                           "created_at, updated_at, device_id, content_version, scope) VALUES ";
  struct Case {
    std::string sql;
    bool accepted;
  };
  int n = 0;
  // Each call gives a new quoted id, 'r1', then 'r2', so these rows are not turned away for
  // repeating an id that an accepted row already took.
  auto id = [&] { return "'r" + std::to_string(++n) + "'"; };
  auto color = [&](const std::string& c) {
    return hl + "(" + id() + ", 1001001, 'q', 'd', NULL, NULL, " + c + ", 1, 1, NULL, 'dev', 'cv')";
  };
  auto offsets = [&](const std::string& s, const std::string& e) {
    return hl + "(" + id() + ", 1001001, 'q', 'd', " + s + ", " + e + ", 'amber', 1, 1, NULL, 'dev', 'cv')";
  };
  // Verse and quote arrive as SQL literals, the quote with its own quote marks, while the marks
  // around scope are added here.
  auto scoped = [&](const std::string& verse, const std::string& quote, const std::string& scope) {
    return note + "(" + id() + ", " + verse + ", " + quote + ", '', NULL, NULL, 1, 1, 'dev', 'cv', '" + scope + "')";
  };
  // Many rows sit on either side of a limit. A colour of 32 characters passes, 33 does not.
  // Offsets are both set or both null; 5..5 is allowed, 5..3 is not. With an update at 5, a
  // deletion at 5 passes and one at 6 is refused. Chapter ids end in 000 and book ids in 000000,
  // and a quote on a chapter note is refused. Item i2 names a group and a bookmark that were not
  // inserted and is still accepted, whereas a conflict for a missing note is refused.
  const std::vector<Case> cases = {
      {color("'a'"), true},
      {color("'amber'"), true},
      {color("'sky-2b-x'"), true},
      {color("'" + std::string(32, 'q') + "'"), true},
      {color("''"), false},
      {color("'Red'"), false},
      {color("'2sky'"), false},
      {color("'-sky'"), false},
      {color("'#ffcc00'"), false},
      {color("'rgb(1,2,3)'"), false},
      {color("'sky_blue'"), false},
      {color("'sky blue'"), false},
      {color("'" + std::string(33, 'q') + "'"), false},
      {offsets("3", "NULL"), false},
      {offsets("5", "3"), false},
      {offsets("5", "5"), true},
      {hl + "(" + id() + ", 1001001, 'q', 'd', NULL, NULL, 'amber', 1, 5, 6, 'dev', 'cv')", false},
      {hl + "(" + id() + ", 1001001, 'q', 'd', NULL, NULL, 'amber', 1, 5, 5, 'dev', 'cv')", true},
      {scoped("43003000", "''", "chapter"), true},
      {scoped("43003000", "'q'", "chapter"), false},
      {scoped("43000000", "''", "book"), true},
      {scoped("43003000", "''", "book"), false},
      {scoped("43003000", "'q'", "verse"), false},
      {scoped("43003016", "'q'", "verse"), true},
      {scoped("43003016", "'q'", "passage"), false},
      {"INSERT INTO bookmark_group_item (id, group_id, bookmark_id, rank, created_at, updated_at, device_id, "
       "content_version) VALUES ('i1', 'g', 'b', '', 1, 1, 'dev', 'cv')",
       false},
      {"INSERT INTO bookmark_group_item (id, group_id, bookmark_id, rank, created_at, updated_at, device_id, "
       "content_version) VALUES ('i2', 'g', 'b', 'm', 1, 1, 'dev', 'cv')",
       true},
      {"INSERT INTO note_conflicts (id, note_id, body_kind, body_text, updated_at, device_id) VALUES ('c1', "
       "'no-such-note', 'text', '', 1, 'dev')",
       false},
  };
  store->with_conn([&](db::Connection& c) {
    for (const Case& k : cases) {
      EXPECT_EQ(c.exec(k.sql.c_str()).ok(), k.accepted) << k.sql;
    }
  });
}

// The result is the larger of the first argument, the current reading, and the stored stamp plus
// one. So 3000 against 5000 gives 5001, while 9000 is used unchanged. A rewrite is thus stamped
// later than what it replaces even when the clock runs behind.
TEST(StoreStamps, RewriteStampIsLaterThanTheStoredOneAndSaturates) {
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(user::rewrite_stamp(3000, 5000), 5001);
  EXPECT_EQ(user::rewrite_stamp(9000, 5000), 9000);
  EXPECT_EQ(user::rewrite_stamp(5001, 5000), 5001);
  // Nothing later than MAX can be given, and adding one would overflow a signed integer, so MAX
  // comes back unchanged. MAX - 1 can still rise by one.
  EXPECT_EQ(user::rewrite_stamp(0, MAX), MAX);
  EXPECT_EQ(user::rewrite_stamp(0, MAX - 1), MAX);
  EXPECT_EQ(user::rewrite_stamp(0, -1), 0);
}

TEST(StoreChanges, MarkChangedTakesAFreshReadingThenCounts) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("ostrane.sqlite"), clock);
  ASSERT_TRUE(store);
  // Set after the open, so 42000 can only come from a reading made by mark_changed itself.
  clock.set(42'000);
  store->mark_changed();
  EXPECT_EQ(store->pending_change_at.load(), 42'000);
  EXPECT_EQ(store->change_count.load(), 1u);
  clock.set(43'000);
  store->mark_changed();
  EXPECT_EQ(store->pending_change_at.load(), 43'000);
  EXPECT_EQ(store->change_count.load(), 2u);
}

TEST(StoreClock, ReadingsBeforeTheEpochAreZero) {
  using std::chrono::nanoseconds;
  EXPECT_EQ(user::clock_ms_from(nanoseconds(-1)), 0);
  EXPECT_EQ(user::clock_ms_from(nanoseconds(-5'000'000'000)), 0);
  EXPECT_EQ(user::clock_ms_from(nanoseconds(0)), 0);
  // Only whole milliseconds count and the rest is cut off, not rounded: 999,999 ns gives 0. In the
  // last case below 456,789 ns are dropped.
  EXPECT_EQ(user::clock_ms_from(nanoseconds(999'999)), 0);
  EXPECT_EQ(user::clock_ms_from(nanoseconds(1'500'000'000)), 1500);
  EXPECT_EQ(user::clock_ms_from(nanoseconds(1'700'000'000'123'456'789)), 1'700'000'000'123);
}

// A holder that throws inside a transaction releases the mutex, and the guard rolls back.
TEST(StoreConnection, AThrowInsideATransactionLeavesTheConnectionUsable) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("ostrane.sqlite"), clock);
  ASSERT_TRUE(store);
  EXPECT_THROW(store->with_conn([](db::Connection& c) {
    // The guard is a local of the callback, so unwinding destroys it, and rolls back, before the
    // exception reaches with_conn's own frame.
    auto tx = db::Transaction::begin(c);
    EXPECT_TRUE(tx.ok());
    EXPECT_TRUE(c.exec("INSERT INTO kv (key, value) VALUES ('k', 'v')").ok());
    throw std::runtime_error("abrupt");
  }),
               std::runtime_error);
  // Getting at the connection again needs the mutex, so this call also shows that the throw let go
  // of it.
  store->with_conn([](db::Connection& c) { EXPECT_FALSE(c.in_transaction()); });
  EXPECT_EQ(user::kv::get_kv(*store, "k"), std::nullopt);
  EXPECT_TRUE(user::kv::set_kv(*store, "k", "w").ok());
}

TEST(StoreClock, SystemClockReadsMillisecondsSinceTheEpoch) {
  const std::int64_t a = user::system_clock_ms();
  // 2020-01-01 in milliseconds; the machine's clock is past that.
  EXPECT_GT(a, 1'577'836'800'000);
  // Both readings may fall in the same millisecond, so equal values are allowed.
  EXPECT_LE(a, user::system_clock_ms());
}
