// Applying other devices' files to the store and the JSON import.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sync/folder.hpp"
#include "syncstore_fixture.hpp"
#include "sync/file_io.hpp"
#include "user/position.hpp"

using namespace syncstore_test;

namespace {

// The SQL in local_highlight and local_note repeats this id as the literal 43003016. Change both
// together, or the local rows and the peer records with the same id would no longer sit on the
// same verse.
const VerseId J16 = 43003016;

// Each test gets a new store in its own temporary directory, with the clock at 10'000. Members are
// destroyed in reverse order, so the store declared last goes before the directory holding its
// database file.
class Import : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.set(10'000);
    store = store_test::open_store(dir.file("ostrane.sqlite"), clock);
    ASSERT_TRUE(store);
  }
  // Writes the row with plain SQL instead of an edit method of the store, so a test can pick
  // updated_at and deleted_at freely; created_at is 1 throughout. The row carries the store's own
  // device id and so stands for a local edit. Arguments are pasted into the statement, so they
  // must not contain a single quote.
  void local_highlight(const std::string& id, const std::string& color, std::int64_t updated,
                       std::optional<std::int64_t> deleted = std::nullopt) {
    exec(*store, "INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, "
                 "stale, created_at, updated_at, deleted_at, device_id, content_version) VALUES ('" + id +
                 "', 43003016, 'For God so loved the world', '" + std::string(64, 'd') + "', NULL, NULL, '" + color +
                 "', 0, 1, " + std::to_string(updated) + ", " + (deleted ? std::to_string(*deleted) : "NULL") +
                 ", '" + store->device_id() + "', '" + store_test::CONTENT_V1 + "')");
  }
  // The note counterpart of local_highlight, with the same quoting rule. Leaving out deleted
  // stores NULL, which makes a live note; passing a time makes a deleted one.
  void local_note(const std::string& id, const std::string& text, std::int64_t updated,
                  std::optional<std::int64_t> deleted = std::nullopt) {
    exec(*store, "INSERT INTO notes (id, verse_id, quote, content_sha256, start_offset, end_offset, body_kind, "
                 "body_text, body_blob, body_mime, stale, created_at, updated_at, deleted_at, device_id, "
                 "content_version, scope) VALUES ('" + id + "', 43003016, '', '', NULL, NULL, 'text', '" + text +
                 "', NULL, NULL, 0, 1, " + std::to_string(updated) + ", " +
                 (deleted ? std::to_string(*deleted) : "NULL") + ", '" + store->device_id() + "', '" +
                 store_test::CONTENT_V1 + "', 'verse')");
  }
  // Asks only whether the key exists, whatever its value, which is what the tests need to show
  // that an import left no record behind.
  bool has_kv(const std::string& key) { return user::kv::get_kv(*store, key).has_value(); }

  TempDir dir;
  TestClock clock;
  MapVerses verses;
  std::unique_ptr<user::Store> store;
};

}  // namespace

TEST_F(Import, OwnExportIsIgnoredWithoutATrace) {
  local_highlight("h1", "amber", 100);
  const std::string path = dir.file("mine.json");
  ASSERT_TRUE(store->export_annotations(path).ok());
  auto r = store->import_annotations(path, verses);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // An empty report means the own file counts neither as read nor as rejected, so the caller sees
  // no error for choosing it.
  EXPECT_EQ(*r, model::MergeReport{});
  EXPECT_FALSE(has_kv("last_import_at"));
  EXPECT_FALSE(has_kv("last_report"));
}

TEST_F(Import, IdenticalFileWritesNothingButTheReport) {
  sync::SyncFile f = peer_file();
  f.highlights.push_back(highlight("h1", J16, "amber", common(1, 2000)));
  f.notes.push_back(note("n1", J16, "words", common(1, 2000)));
  model::MergeReport first = merge(*store, {f}, verses);
  EXPECT_EQ(first.files_read, 1u);
  EXPECT_EQ(first.highlights_added, 1u);
  EXPECT_EQ(first.notes_added, 1u);

  // Moving the clock from 10'000 to 20'000 tells the second import's last_import_at from the one
  // the first import left.
  clock.set(20'000);
  // The triggers are created after the first merge and log one row for each UPDATE on either
  // table. A merge that rewrote a row with equal values would leave the report unchanged but still
  // show up here.
  exec(*store, "CREATE TABLE writes (n INTEGER); "
               "CREATE TRIGGER hw AFTER UPDATE ON highlights BEGIN INSERT INTO writes VALUES (1); END; "
               "CREATE TRIGGER nw AFTER UPDATE ON notes BEGIN INSERT INTO writes VALUES (1); END;");
  model::MergeReport again = merge(*store, {f}, verses);
  // One file read and no other count set: an unchanged file is still a successful import, so it is
  // reported and stamped, unlike the own export.
  model::MergeReport expected;
  expected.files_read = 1;
  EXPECT_EQ(again, expected);
  EXPECT_EQ(scalar(*store, "SELECT count(*) FROM writes"), 0);
  EXPECT_EQ(user::kv::get_kv_i64(*store, "last_import_at"), 20'000);
  std::string stored;
  model::write_json(stored, expected);
  // The comparison is on the exact JSON text. The first merge's report had one highlight and one
  // note added, so a match also shows that the stored report was replaced.
  EXPECT_EQ(user::kv::get_kv(*store, "last_report"), stored);
}

TEST_F(Import, MatrixOfRecordOutcomes) {
  // Same content, newer elsewhere: the merge takes the file's version, but nothing is written.
  local_highlight("same", "amber", 1000);
  // A newer live version of a locally deleted note revives it, as an update.
  local_note("revived", "old", 900, 900);
  // Both edited: the newer body is written, the local one kept as a conflict.
  local_note("edited", "mine", 2000);
  // A second conflicting note in the same file shows that conflicts are kept per note: the report
  // must count 2, and each losing text must be found under its own note id.
  local_note("edited too", "mine too", 2000);
  sync::SyncFile f = peer_file();
  f.highlights.push_back(highlight("same", J16, "amber", common(1, 2000)));
  f.highlights.push_back(highlight("new", J16, "sky", common(1, 2000)));
  f.notes.push_back(note("revived", J16, "back", common(1, 1500)));
  f.notes.push_back(note("edited", J16, "theirs", common(1, 3000)));
  f.notes.push_back(note("edited too", J16, "theirs too", common(1, 3000)));
  f.bookmarks.push_back(sync::SyncBookmark{"b1", J16, "", common(1, 5)});

  // Taken just before the merge, so the later comparison covers the merge alone.
  const std::int64_t pending = store->pending_change_at.load();
  const std::uint64_t count = store->change_count.load();
  model::MergeReport r = merge(*store, {f}, verses);
  EXPECT_EQ(r.files_read, 1u);
  EXPECT_EQ(r.highlights_added, 1u);
  EXPECT_EQ(r.highlights_updated, 0u);
  EXPECT_EQ(r.notes_added, 0u);
  // The three are "revived" (1500 over 900) and the two edited notes (3000 over 2000). Only the
  // edited ones make conflicts, since "revived" was deleted locally, hence 2 below.
  EXPECT_EQ(r.notes_updated, 3u);
  EXPECT_EQ(r.bookmarks_added, 1u);
  EXPECT_EQ(r.note_conflicts_recorded, 2u);
  // The file says 2000, but the row keeps 1000: a newer time alone is no reason to write when the
  // content is equal.
  EXPECT_EQ(scalar(*store, "SELECT updated_at FROM highlights WHERE id = 'same'"), 1000);
  EXPECT_EQ(text_of(*store, "SELECT body_text FROM notes WHERE id = 'edited'"), "theirs");
  EXPECT_EQ(scalar(*store, "SELECT deleted_at IS NULL FROM notes WHERE id = 'revived'"), 1);
  EXPECT_EQ(text_of(*store, "SELECT body_text FROM note_conflicts WHERE note_id = 'edited'"), "mine");
  EXPECT_EQ(text_of(*store, "SELECT body_text FROM note_conflicts WHERE note_id = 'edited too'"), "mine too");
  EXPECT_EQ(text_of(*store, "SELECT device_name FROM note_conflicts WHERE note_id = 'edited'"), "Test device");
  // An import is not a local change.
  EXPECT_EQ(store->pending_change_at.load(), pending);
  EXPECT_EQ(store->change_count.load(), count);

  // The same file again records nothing new.
  model::MergeReport again = merge(*store, {f}, verses);
  EXPECT_EQ(again.note_conflicts_recorded, 0u);
  EXPECT_EQ(again.notes_updated, 0u);
  // Counts the rows themselves, since a report of 0 would not reveal a conflict stored twice.
  EXPECT_EQ(scalar(*store, "SELECT count(*) FROM note_conflicts"), 2);
}

// A rank that cannot be used for ordering is replaced by "m" when stored, and the item is kept
// instead of the file being rejected. Several items of one group may therefore end up with the
// same rank.
TEST_F(Import, UnorderableRanksAreRepaired) {
  struct Case {
    const char* rank;
    const char* stored;
  };
  // "b0" and "b1" differ only in the last character, yet the first is replaced and the second
  // kept. These are ranks; the bookmark ids "b0" to "b4" built below are unrelated to them.
  const Case cases[] = {{"", "m"}, {"A", "m"}, {"b0", "m"}, {"b1", "b1"}, {"zz", "zz"}};
  sync::SyncFile f = peer_file();
  f.bookmark_groups.push_back(sync::SyncBookmarkGroup{"g", "G", common(1, 2)});
  int i = 0;
  for (const Case& c : cases) {
    f.bookmarks.push_back(sync::SyncBookmark{"b" + std::to_string(i), J16, "", common(1, 2)});
    f.group_items.push_back(sync::SyncGroupItem{"i" + std::to_string(i), "g", "b" + std::to_string(i), c.rank, common(1, 2)});
    ++i;
  }
  model::MergeReport r = merge(*store, {f}, verses);
  EXPECT_EQ(r.files_read, 1u);
  // Starts again at 0 so that item "i0" is checked against the first case, "i1" against the
  // second, and so on.
  i = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(*store, "SELECT rank FROM bookmark_group_item WHERE id = 'i" + std::to_string(i) + "'"),
              c.stored)
        << "rank '" << c.rank << "'";
    ++i;
  }
}

// A peer's position replaces the stored one only if it names a real verse and is strictly newer;
// otherwise the whole entry stays, including the old device name.
TEST_F(Import, PeerPositions) {
  struct Case {
    const char* what;
    VerseId verse;
    std::int64_t updated;
    bool replaces;
  };
  // Each refused case fails for one reason. The two bad ids carry 900, newer than the stored 500,
  // so only the id can be at fault; the two stale ones use 43004001, which the last case accepts,
  // so only the time can be.
  const Case cases[] = {
      {"a chapter id", 43003000, 900, false},
      {"older than stored", 43004001, 400, false},
      {"as old as stored", 43004001, 500, false},
      {"not a verse of the canon", 43003099, 900, false},
      {"newer", 43004001, 600, true},
  };
  for (const Case& c : cases) {
    // Seeded again in every round so each case meets the same entry: verse J16, updated at 500,
    // offered at 450.
    user::PeerPositions seeded{{PEER, user::PeerPosition{"Old name", J16, 500, 450}}};
    ASSERT_TRUE(store->set_peer_positions(seeded).ok());
    sync::SyncFile f = peer_file(PEER, "New name");
    f.position = sync::SyncPosition{c.verse, c.updated};
    merge(*store, {f}, verses);
    const user::PeerPositions got = store->peer_positions();
    if (c.replaces) {
      // Name, verse and time come from the file, while 450 survives: a newer position does not
      // erase when the peer's position was last offered.
      EXPECT_EQ(got.at(PEER), (user::PeerPosition{"New name", c.verse, c.updated, 450})) << c.what;
    } else {
      EXPECT_EQ(got, seeded) << c.what;
    }
  }
  // A device seen for the first time gets an entry never offered.
  sync::SyncFile f = peer_file(PEER2, "Other");
  f.position = sync::SyncPosition{J16, 700};
  merge(*store, {f}, verses);
  EXPECT_EQ(store->peer_positions().at(PEER2), (user::PeerPosition{"Other", J16, 700, std::nullopt}));
}

// The second file is compared with the result of the first. "h" is added at 100 and then updated
// at 200, giving one added and one updated; comparing both files with the empty store would give
// two added.
TEST_F(Import, FilesMergeInOrder) {
  sync::SyncFile a = peer_file(PEER, "A"), b = peer_file(PEER2, "B");
  a.highlights.push_back(highlight("h", J16, "amber", common(1, 100, PEER)));
  b.highlights.push_back(highlight("h", J16, "rose", common(1, 200, PEER2)));
  model::MergeReport r = merge(*store, {a, b}, verses);
  EXPECT_EQ(r.files_read, 2u);
  EXPECT_EQ(r.highlights_added, 1u);
  EXPECT_EQ(r.highlights_updated, 1u);
  EXPECT_EQ(text_of(*store, "SELECT color FROM highlights WHERE id = 'h'"), "rose");
}

// Each file is stored entirely or not at all. File b writes "also" before "boom" fails, so "also"
// must vanish too; the third file then adds its own "also". That leaves "ok" and "also", two
// highlights from two files read.
TEST_F(Import, AFailingFileIsRolledBackAndTheOthersStay) {
  struct Case {
    const char* what;
    const char* setup;
    const char* error_part;
  };
  // The first failure comes in the middle of the records, the second only at COMMIT, because a
  // deferred foreign key is not checked earlier. In SQLite both leave the transaction open, so an
  // explicit rollback is needed before the next file can start.
  const Case cases[] = {
      {"a statement fails",
       "CREATE TRIGGER boom BEFORE INSERT ON highlights WHEN NEW.id = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
       "SQLite error: refused"},
      {"the commit fails",
       "CREATE TABLE parent (id TEXT PRIMARY KEY); "
       "CREATE TABLE child (p TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED); "
       "CREATE TRIGGER boom AFTER INSERT ON highlights WHEN NEW.id = 'boom' BEGIN INSERT INTO child VALUES ('x'); END;",
       "FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    // A separate store per case keeps the triggers and rows of one failure out of the other; only
    // the clock is shared.
    TempDir d;
    auto s = store_test::open_store(d.file("ostrane.sqlite"), clock);
    ASSERT_TRUE(s);
    exec(*s, c.setup);
    sync::SyncFile a = peer_file(PEER, "A"), b = peer_file(PEER2, "B");
    a.highlights.push_back(highlight("ok", J16, "amber", common(1, 100, PEER)));
    b.highlights.push_back(highlight("also", J16, "sky", common(1, 100, PEER2)));
    b.highlights.push_back(highlight("boom", J16, "sky", common(1, 100, PEER2)));
    b.notes.push_back(note("n", J16, "x", common(1, 100, PEER2)));
    // A later file merges against the result before the failed one: its older "also" is new here.
    const std::string peer3 = "0190f3a2-0000-7000-8000-00000000d00d";
    sync::SyncFile later = peer_file(peer3, "C");
    later.highlights.push_back(highlight("also", J16, "rose", common(1, 50, peer3)));
    // Names belong to files by position, so "b.json" in the rejection below identifies the second
    // file.
    model::MergeReport r = merge(*s, {a, b, later}, verses, {"a.json", "b.json", "c.json"});
    EXPECT_EQ(r.files_read, 2u) << c.what;
    EXPECT_EQ(r.highlights_added, 2u) << c.what;
    // In the commit case the note was already inserted when the failure came, so this also checks
    // that the counts of a failed file are dropped along with its rows.
    EXPECT_EQ(r.notes_added, 0u) << c.what;
    ASSERT_EQ(r.files_rejected.size(), 1u) << c.what;
    EXPECT_EQ(r.files_rejected[0].file_name, "b.json");
    EXPECT_EQ(r.files_rejected[0].device_id, PEER2);
    EXPECT_TRUE(r.files_rejected[0].reason.starts_with("its records could not be stored: ")) << r.files_rejected[0].reason;
    EXPECT_NE(r.files_rejected[0].reason.find(c.error_part), std::string::npos) << r.files_rejected[0].reason;
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM highlights"), 2) << c.what;
    EXPECT_EQ(text_of(*s, "SELECT color FROM highlights WHERE id = 'also'"), "rose") << c.what;
    EXPECT_EQ(scalar(*s, "SELECT count(*) FROM notes"), 0) << c.what;
    // The connection is outside any transaction and the store still writes.
    EXPECT_FALSE(s->with_conn([](db::Connection& conn) { return conn.in_transaction(); }));
    ASSERT_TRUE(user::kv::set_kv(*s, "probe", "x").ok());
  }
}

// With no file read, the time and report of the last import stay untouched, so a failed attempt
// cannot overwrite the record of a successful one.
TEST_F(Import, RejectedOnlyImportsRecordNothing) {
  std::vector<sync::InputFile> in;
  in.push_back(sync::InputFile::read("junk.json", "not json"));
  in.push_back(sync::InputFile::unreadable("gone.json", "unreadable: Is a directory"));
  auto r = store->merge_files(std::move(in), verses);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->files_read, 0u);
  ASSERT_EQ(r->files_rejected.size(), 2u);
  EXPECT_EQ(r->files_rejected[0].file_name, "junk.json");
  // No device id, because nothing could be parsed to learn it from; the reason given by the caller
  // is passed on word for word.
  EXPECT_EQ(r->files_rejected[1], (model::RejectedFile{std::nullopt, "gone.json", "unreadable: Is a directory"}));
  EXPECT_FALSE(has_kv("last_import_at"));
  EXPECT_FALSE(has_kv("last_report"));
}

TEST_F(Import, ChosenFileIsReadWholeOrRefused) {
  sync::SyncFile f = peer_file();
  f.highlights.push_back(highlight("h1", J16, "amber", common(1, 2)));
  const std::string path = dir.file("from-phone.json");
  { std::ofstream(path, std::ios::binary) << json_of(f); }
  auto r = store->import_annotations(path, verses);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->highlights_added, 1u);

  // A file name that names a bad file is reported under that name.
  { std::ofstream(dir.file("bad.json")) << "{}"; }
  // A file that can be read but not understood gives an ok result with one rejection, while a file
  // that cannot be read, as below, gives an Io error and no report.
  auto bad = store->import_annotations(dir.file("bad.json"), verses);
  ASSERT_TRUE(bad.ok());
  ASSERT_EQ(bad->files_rejected.size(), 1u);
  EXPECT_EQ(bad->files_rejected[0].file_name, "bad.json");

  // A plain blocking open of a FIFO for reading waits until a writer appears, and there is none
  // here, so a mistake in the reading code would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo(dir.file("fifo.json").c_str(), 0600), 0);
  for (const std::string& p : {dir.file("missing.json"), dir.file("fifo.json"), dir.file("")}) {
    auto e = store->import_annotations(p, verses);
    ASSERT_FALSE(e.ok()) << p;
    EXPECT_EQ(e.error().kind(), Error::Kind::Io) << p;
  }
}

TEST_F(Import, AFileLargerThanAnyExportIsRefusedUnread) {
  // Sparse files: their size is what counts, and reading one would take its whole length.
  const std::string at_limit = dir.file("at-limit.json"), over = dir.file("over.json");
  // The two sizes sit on either side of the limit: exactly kMaxReadBytes is still read, one byte
  // more is refused. The expected message spells out 64 MB, so a change of the constant must be
  // matched there.
  for (const auto& [p, size] : {std::pair{at_limit, sync::file_io::kMaxReadBytes},
                                std::pair{over, sync::file_io::kMaxReadBytes + 1}}) {
    { std::ofstream(p) << "{"; }
    // Growing the file fills it with zero bytes after the brace, which is not valid JSON. That is
    // why the file at the limit ends up as a rejection and not as an import.
    std::filesystem::resize_file(p, size);
  }
  auto refused = store->import_annotations(over, verses);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), over + " is larger than 64 MB, more than any annotations file holds, so it was "
                                              "not read.");
  // At the limit it is read, and rejected for what it holds.
  auto read = store->import_annotations(at_limit, verses);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->files_rejected.size(), 1u);
}
