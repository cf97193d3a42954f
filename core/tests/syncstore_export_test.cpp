// The store as one annotations file: what the snapshot reads and the JSON export writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "syncstore_fixture.hpp"
#include "sync/snapshot.hpp"
#include "user/kv.hpp"

using namespace syncstore_test;

namespace {

// The clock is set before the store opens and is moved on only by a test, so exportedAt can be
// compared exactly.
class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.set(1'700'000'000'000);
    store = store_test::open_store(dir.file("ostrane.sqlite"), clock);
    ASSERT_TRUE(store);
  }
  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
};

// Inserted past the store's own methods, so the rows can hold an unknown body kind ('sketch' in
// n3) and stale flags (h1 and n2). The tombstones h2 and n3, a second position scope and a
// conflict show what an export takes along and what it leaves. Created and updated times differ in
// each row, so swapped columns would show.
const char* kRows = R"sql(
INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, stale, created_at,
  updated_at, deleted_at, device_id, content_version) VALUES
  ('h1', 43003016, 'God so', 'd1', 4, 10, 'amber', 1, 10, 20, NULL, 'dev-x', 'cv-old'),
  ('h2', 43003017, 'whole', 'd2', NULL, NULL, 'sky', 0, 11, 21, 21, 'dev-y', 'cv-new'),
  ('h3', 1001001, 'In', 'd3', NULL, NULL, 'rose', 0, 12, 22, NULL, 'dev-x', 'cv-new');
INSERT INTO notes (id, verse_id, quote, content_sha256, start_offset, end_offset, body_kind, body_text, body_blob,
  body_mime, stale, created_at, updated_at, deleted_at, device_id, content_version, scope) VALUES
  ('n1', 43003000, '', '', NULL, NULL, 'text', 'chapter words', NULL, NULL, 0, 30, 31, NULL, 'dev-x', 'cv', 'chapter'),
  ('n2', 1001001, 'In', 'd3', NULL, NULL, 'ink', '', x'00ff', 'image/png', 1, 32, 33, NULL, 'dev-x', 'cv', 'verse'),
  ('n3', 1001002, 'And', 'd4', NULL, NULL, 'sketch', 'kept as text', NULL, NULL, 0, 34, 35, 35, 'dev-x', 'cv', 'verse');
INSERT INTO bookmarks (id, verse_id, label, created_at, updated_at, deleted_at, device_id, content_version) VALUES
  ('b1', 19023001, 'Shepherd', 40, 41, NULL, 'dev-x', 'cv');
INSERT INTO bookmark_group (id, name, created_at, updated_at, deleted_at, device_id, content_version) VALUES
  ('g1', 'Lent', 50, 51, NULL, 'dev-x', 'cv');
INSERT INTO bookmark_group_item (id, group_id, bookmark_id, rank, created_at, updated_at, deleted_at, device_id,
  content_version) VALUES ('i1', 'g1', 'b1', 'm', 60, 61, NULL, 'dev-x', 'cv');
INSERT INTO reading_position (scope, verse_id, updated_at) VALUES ('reader', 43003016, 70), ('study', 1001001, 71);
INSERT INTO note_conflicts (id, note_id, body_kind, body_text, body_blob, body_mime, updated_at, device_id,
  device_name, seen) VALUES ('c1', 'n1', 'text', 'lost', NULL, NULL, 5, 'dev-z', 'Zed', 0);
)sql";

// The reference points into v, so v must outlive it. A missing id records a failure and yields an
// empty record, letting the rest of the test run.
template <class R>
const R& by_id(const std::vector<R>& v, const std::string& id) {
  for (const auto& r : v)
    if (r.id == id) return r;
  ADD_FAILURE() << "no record " << id;
  // Static, because the reference is still used after the function returns.
  static const R none{};
  return none;
}

}  // namespace

// Compared byte by byte: key order, two-space indent, empty lists on one line and no newline at
// the end are all pinned down. A store with no reading position writes no key for one.
TEST_F(Export, EmptyStoreGolden) {
  const std::string path = dir.file("out.json");
  auto r = store->export_annotations(path);
  ASSERT_TRUE(r.ok()) << r.error().message();
  const std::string expected = "{\n"
                               "  \"format\": \"ostrane-annotations\",\n"
                               "  \"version\": 1,\n"
                               "  \"exportedAt\": 1700000000000,\n"
                               "  \"device\": {\n"
                               "    \"id\": \"" + store->device_id() + "\",\n"
                               "    \"name\": \"Test device\"\n"
                               "  },\n"
                               "  \"contentVersion\": \"" + store_test::CONTENT_V1 + "\",\n"
                               "  \"highlights\": [],\n"
                               "  \"bookmarkGroups\": [],\n"
                               "  \"groupItems\": [],\n"
                               "  \"notes\": [],\n"
                               "  \"bookmarks\": []\n"
                               "}";
  EXPECT_EQ(store_test::read_file(path), expected);
  EXPECT_EQ(r->path, path);
  EXPECT_EQ(r->highlights, 0u);
  EXPECT_EQ(r->notes, 0u);
  EXPECT_EQ(r->bookmarks, 0u);
  EXPECT_EQ(r->bytes, expected.size());
}

TEST_F(Export, EveryRowBecomesItsRecord) {
  exec(*store, kRows);
  const sync::SyncFile f = snap(*store);
  ASSERT_EQ(f.highlights.size(), 3u);  // the tombstone included
  ASSERT_EQ(f.notes.size(), 3u);
  ASSERT_EQ(f.bookmarks.size(), 1u);
  ASSERT_EQ(f.bookmark_groups.size(), 1u);
  ASSERT_EQ(f.group_items.size(), 1u);

  // Offsets 4 and 10 enclose six characters, the length of "God so", so the end is exclusive. The
  // row's stale flag has no place in the record.
  EXPECT_EQ(by_id(f.highlights, "h1"),
            (sync::SyncHighlight{"h1", refs::Anchor{43003016, "God so", "d1", refs::Span{4, 10}}, "amber",
                                 sync::Common{10, 20, std::nullopt, "dev-x", "cv-old"}}));
  // NULL in both offset columns becomes an anchor without a span, and the deletion time travels
  // with the record.
  EXPECT_EQ(by_id(f.highlights, "h2"),
            (sync::SyncHighlight{"h2", refs::Anchor{43003017, "whole", "d2", std::nullopt}, "sky",
                                 sync::Common{11, 21, 21, "dev-y", "cv-new"}}));
  EXPECT_EQ(by_id(f.notes, "n1"),
            (sync::SyncNote{"n1", refs::Anchor{43003000, "", "", std::nullopt},
                            model::NoteBody{model::NoteBody::Text{"chapter words"}},
                            sync::Common{30, 31, std::nullopt, "dev-x", "cv"}, "chapter"}));
  // The blob starts with a zero byte, so reading it as a C string would lose all of it.
  EXPECT_EQ(by_id(f.notes, "n2").body, (model::NoteBody{model::NoteBody::Ink{{0x00, 0xff}, "image/png"}}));
  // A kind this build does not know travels as a text note.
  EXPECT_EQ(by_id(f.notes, "n3").body, (model::NoteBody{model::NoteBody::Text{"kept as text"}}));
  EXPECT_EQ(by_id(f.notes, "n3").common.deleted_at, 35);
  EXPECT_EQ(f.bookmarks[0], (sync::SyncBookmark{"b1", 19023001, "Shepherd", sync::Common{40, 41, std::nullopt, "dev-x", "cv"}}));
  EXPECT_EQ(f.bookmark_groups[0], (sync::SyncBookmarkGroup{"g1", "Lent", sync::Common{50, 51, std::nullopt, "dev-x", "cv"}}));
  EXPECT_EQ(f.group_items[0],
            (sync::SyncGroupItem{"i1", "g1", "b1", "m", sync::Common{60, 61, std::nullopt, "dev-x", "cv"}}));
  // Only the "reader" position leaves; the header names this device and its content.
  EXPECT_EQ(f.position, (sync::SyncPosition{43003016, 70}));
  EXPECT_EQ(f.device, (sync::SyncDevice{store->device_id(), "Test device"}));
  EXPECT_EQ(f.content_version, store_test::CONTENT_V1);
  EXPECT_EQ(f.exported_at, 1'700'000'000'000);

  const std::string path = dir.file("all.json");
  auto r = store->export_annotations(path);
  ASSERT_TRUE(r.ok()) << r.error().message();
  // The counts include tombstones: h2 is among the three highlights and n3 among the three notes.
  EXPECT_EQ(r->highlights, 3u);
  EXPECT_EQ(r->notes, 3u);
  EXPECT_EQ(r->bookmarks, 1u);
  const std::string text = store_test::read_file(path);
  EXPECT_EQ(r->bytes, text.size());
  EXPECT_NE(text.back(), '\n');
  // Stale flags, conflicts and other scopes' positions stay on the device.
  EXPECT_EQ(text.find("stale"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
  // The pattern spells out a line break and indent as the writer would place them; 71 is the time
  // of the "study" row.
  EXPECT_EQ(text.find("1001001,\n    \"updatedAt\": 71"), std::string::npos);
  // What was written reads back as the same file.
  auto back = sync::parse(text, "all.json");
  ASSERT_TRUE(std::holds_alternative<sync::Parsed>(back));
  // The clock has not moved between the snapshot and the export, so even exported_at must match.
  EXPECT_EQ(std::get<sync::Parsed>(back).file, f);
}

TEST_F(Export, RecordsItsTimeOnlyAfterTheWholeFile) {
  // A folder that does not exist: I/O error, time untouched.
  ASSERT_TRUE(user::kv::set_kv_i64(*store, "last_export_at", 7).ok());
  auto bad = store->export_annotations(dir.file("missing/out.json"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), Error::Kind::Io);
  EXPECT_EQ(bad.error().message(), "I/O error: No such file or directory");
  // The 7 is not a time this export could have written, so finding it again shows that the failed
  // export left the value alone.
  EXPECT_EQ(user::kv::get_kv_i64(*store, "last_export_at"), 7);

  // Two exports in a row differ only in exportedAt; the time recorded is the file's.
  const std::string a = dir.file("a.json"), b = dir.file("b.json");
  ASSERT_TRUE(store->export_annotations(a).ok());
  clock.set(1'700'000'000'500);
  ASSERT_TRUE(store->export_annotations(b).ok());
  EXPECT_EQ(user::kv::get_kv_i64(*store, "last_export_at"), 1'700'000'000'500);
  std::string ta = store_test::read_file(a), tb = store_test::read_file(b);
  const auto at = tb.find("1700000000500");
  ASSERT_NE(at, std::string::npos);
  // Both times have 13 digits, so the swap keeps all other bytes in place and the two files must
  // then be equal.
  tb.replace(at, 13, "1700000000000");
  EXPECT_EQ(ta, tb);
  // No export counts as a local change.
  EXPECT_EQ(store->pending_change_at.load(), 0);
  EXPECT_EQ(store->change_count.load(), 0u);
}

// The target starts out with 100000 bytes, far longer than the export of an empty store, so a tail
// left over from the old content would make the size differ from r->bytes. Reading the target and
// not the link shows that the link was followed.
TEST_F(Export, ChosenPathIsWrittenThroughALinkAndReplaced) {
  const std::string target = dir.file("target.json");
  { std::ofstream(target) << std::string(100000, 'x'); }
  std::filesystem::create_symlink(target, dir.file("link.json"));
  auto r = store->export_annotations(dir.file("link.json"));
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(store_test::read_file(target).size(), r->bytes);
}

// What is in the folder besides the given names: a failed or refused export leaves no temporary.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // directory_iterator promises no order, so the names are sorted to make two listings comparable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(Export, TargetsThatAreNotRegularFilesAreRefusedWithoutOpeningThem) {
  ASSERT_EQ(::mkfifo(dir.file("pipe.json").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.file("folder.json"));
  std::filesystem::create_symlink(dir.file("pipe.json"), dir.file("to-pipe.json"));
  // Taken after the pipe, folder and link exist, so the later comparison shows only what the
  // exports add or remove.
  const auto before = names_in(dir.file(""));
  // The message is the whole expected error text. It names the path as given, so the link's case
  // shows the link and not the pipe behind it.
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      // Opening the FIFO for writing would wait for a reader; the refusal comes at once.
      {dir.file("pipe.json"), dir.file("pipe.json") + " is not a regular file, so an export will not write over it. "
                                                      "Choose another name."},
      {dir.file("to-pipe.json"), dir.file("to-pipe.json") + " is not a regular file, so an export will not write "
                                                            "over it. Choose another name."},
      {"/dev/null", "/dev/null is not a regular file, so an export will not write over it. Choose another name."},
      {dir.file("folder.json"), "I/O error: Is a directory"},
  };
  for (const Case& c : cases) {
    auto r = store->export_annotations(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().message(), c.message);
  }
  EXPECT_EQ(names_in(dir.file("")), before);
  // The pipe is still a pipe: no export replaced it by moving a finished file over its name.
  EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe.json")));
}

TEST_F(Export, AFailedWriteLeavesTheEarlierFileWholeAndNoTemporary) {
  const std::string target = dir.file("out.json");
  { std::ofstream(target) << "the earlier export\n"; }
  // The mode is set explicitly, so the check at the end can compare the replaced file with a known
  // value.
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  const auto before = names_in(dir.file(""));
  // A file size limit makes the write fail part way, as a full disk would.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write fails with
  // EFBIG instead, the error behind "File too large" below.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit goes down; lowering the hard one could not be undone without privileges.
  // An export is longer than 64 bytes even for an empty store, as EmptyStoreGolden shows, so the
  // write is sure to hit the limit.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = store->export_annotations(target);
  // Limit and handler belong to the whole process, so they are put back before the result is
  // checked; a failed assertion there returns at once and would leave them in force for later
  // tests.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "I/O error: File too large");
  EXPECT_EQ(store_test::read_file(target), "the earlier export\n");
  EXPECT_EQ(names_in(dir.file("")), before);

  // Replaced whole once it can be, keeping the file's own mode.
  auto again = store->export_annotations(target);
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_EQ(store_test::read_file(target).size(), again->bytes);
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(names_in(dir.file("")), before);
}
