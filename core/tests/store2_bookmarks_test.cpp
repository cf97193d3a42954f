// Bookmarks: switching on and off, duplicates left by merges, the canon check and the list.
#include <gtest/gtest.h>

#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "store_fixture.hpp"
#include "user/bookmarks.hpp"

using namespace ostrane;
using namespace store_test;
using user::BookmarkRow;

namespace {

// Each test gets its own store on a file in a temporary directory, with a clock the test sets by
// hand, so timestamps can be compared exactly.
class Bookmarks : public ::testing::Test {
 protected:
  void SetUp() override { store = open_store(dir.file("a.sqlite"), clock); }

  // An empty result is the normal answer to switching off, but also what a failure gives; the
  // recorded failure tells them apart.
  std::optional<model::Bookmark> set(VerseId verse, const std::string& label, bool on) {
    auto r = store->set_bookmark(model::SetBookmarkArgs{verse, label, on});
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r ? *r : std::nullopt;
  }
  // Reads the table directly, so rows marked deleted are included, oldest first. list_bookmarks
  // shows live rows only and sorts by verse.
  std::vector<BookmarkRow> rows() {
    auto r = store->with_conn([](db::Connection& c) -> Result<std::vector<BookmarkRow>> {
      db::Statement st = TRY(c.prepare(std::string("SELECT ") + BookmarkRow::COLUMNS + " FROM bookmarks ORDER BY created_at, id"));
      std::vector<BookmarkRow> out;
      while (TRY(st.step())) out.push_back(TRY(BookmarkRow::from_row(st)));
      return out;
    });
    EXPECT_TRUE(r.ok());
    return r ? *r : std::vector<BookmarkRow>{};
  }
  // Writes past set_bookmark to get what a merge can leave: a second row on a verse, with an id
  // and time of the test's choosing. The one time is used for both created_at and updated_at.
  void insert_row(const std::string& id, VerseId verse, std::int64_t created) {
    ASSERT_TRUE(store->with_conn([&](db::Connection& c) -> Result<void> {
                       db::Statement st = TRY(c.prepare(
                           "INSERT INTO bookmarks (id, verse_id, label, created_at, updated_at, device_id, content_version) "
                           "VALUES (?1, ?2, 'merged', ?3, ?3, 'other', 'cv')"));
                       TRY(st.bind_text(1, id));
                       TRY(st.bind_int(2, verse));
                       TRY(st.bind_int(3, created));
                       return st.run();
                     }).ok());
  }

  // Members are destroyed in reverse order, so the store goes before the clock and the directory
  // it was opened with.
  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
};

// Checks the 8-4-4-4-12 layout, lower-case hex digits, and the version digit 7 at index 14, the
// first of the third group.
bool is_uuid_v7(const std::string& s) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-' || s[14] != '7') return false;
  for (char c : s)
    if (c != '-' && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

TEST_F(Bookmarks, OnAgainKeepsTheRow) {
  clock.set(100);
  auto first = set(43003016, "For God so loved", true);
  ASSERT_TRUE(first);
  EXPECT_TRUE(is_uuid_v7(first->id)) << first->id;
  EXPECT_EQ(*first, (model::Bookmark{first->id, 43003016, "For God so loved", "", "", 100, false}));
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].created_at, 100);
  EXPECT_EQ(r[0].device_id, store->device_id());
  EXPECT_EQ(r[0].content_version, CONTENT_V1);

  clock.set(200);
  // Switching on again takes the new label as it comes, even an empty one, and moves updated_at;
  // the id and created_at stay.
  auto again = set(43003016, "", true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id, first->id);
  EXPECT_EQ(again->label, "");
  EXPECT_EQ(again->updated_at, 200);
  r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].created_at, 100);
  EXPECT_EQ(store->change_count.load(), 2u);
}

TEST_F(Bookmarks, OffThenOnMakesANewRow) {
  clock.set(100);
  auto first = set(1001001, "a", true);
  clock.set(200);
  // Switching off marks the row deleted and ignores the label passed with it, so the old label "a"
  // is still there below.
  EXPECT_EQ(set(1001001, "ignored", false), std::nullopt);
  clock.set(300);
  auto second = set(1001001, "b", true);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->id, second->id);
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].id, first->id);
  EXPECT_EQ(r[0].deleted_at, 200);
  EXPECT_EQ(r[0].updated_at, 200);
  EXPECT_EQ(r[0].label, "a");
  EXPECT_EQ(r[1].deleted_at, std::nullopt);
  auto list = store->list_bookmarks();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].id, second->id);
}

TEST_F(Bookmarks, DuplicatesOnOneVerse) {
  // The older row has the id that sorts last, so picking by id instead of by created_at would give
  // "aaa" and fail.
  insert_row("zzz", 43003016, 10);
  insert_row("aaa", 43003016, 20);
  clock.set(500);
  auto on = set(43003016, "x", true);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->id, "zzz");  // the oldest live row
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].label, "x");
  // Switching on touches just the chosen row; the other duplicate keeps its label and time.
  EXPECT_EQ(r[1].label, "merged");
  EXPECT_EQ(r[1].updated_at, 20);
  auto list = store->list_bookmarks();
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size(), 2u);

  clock.set(600);
  // Switching off has to mark every live row of the verse. If one were left, the bookmark would
  // still show as set.
  EXPECT_EQ(set(43003016, "", false), std::nullopt);
  for (const auto& row : rows()) {
    EXPECT_EQ(row.deleted_at, 600) << row.id;
    EXPECT_EQ(row.updated_at, 600) << row.id;
  }
}

TEST_F(Bookmarks, OffWithoutABookmarkStillCountsAsAChange) {
  EXPECT_EQ(set(1001001, "", false), std::nullopt);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(store->change_count.load(), 1u);
}

TEST_F(Bookmarks, CanonCheck) {
  // In order: verse 0, a chapter after John's 21, a verse after the 36 of John 3, a book after the
  // 66th, and zero.
  for (VerseId v : {43003000, 43022001, 43003037, 67001001, 0}) {
    // The canon check applies to switching off as well, and a refusal counts no change.
    for (bool on : {true, false}) {
      auto r = store->set_bookmark(model::SetBookmarkArgs{v, "", on});
      ASSERT_FALSE(r.ok()) << v;
      ASSERT_NE(r.error().problem(), nullptr);
      EXPECT_EQ(r.error().problem()->kind(), user::annotation::Problem::Kind::RangeNotInCanon);
    }
  }
  EXPECT_EQ(store->change_count.load(), 0u);
  // The canon counts this verse although the text omits it.
  EXPECT_TRUE(set(40017021, "", true));
}

TEST_F(Bookmarks, ListOrder) {
  clock.set(300);
  set(43003016, "", true);
  clock.set(100);
  set(1001001, "", true);
  // Rows of one verse sort by created_at and then by id: c at 40 comes first, then a and b, which
  // share 50. The insertion order b, a, c matches neither rule.
  insert_row("b", 19023001, 50);
  insert_row("a", 19023001, 50);
  insert_row("c", 19023001, 40);
  auto list = store->list_bookmarks();
  ASSERT_TRUE(list.ok());
  std::vector<std::pair<VerseId, std::string>> got;
  // Ids made by set_bookmark differ from run to run, so they are blanked; only the hand-written
  // ids are compared.
  for (const auto& b : *list) got.emplace_back(b.verse_id, b.verse_id == 19023001 ? b.id : "");
  EXPECT_EQ(got, (std::vector<std::pair<VerseId, std::string>>{
                     {1001001, ""}, {19023001, "c"}, {19023001, "a"}, {19023001, "b"}, {43003016, ""}}));
}

TEST_F(Bookmarks, FailedWriteRecordsNoChange) {
  // The trigger makes the insert fail inside SQLite, after the arguments have passed their checks.
  // The change count may rise only once a write has succeeded.
  ASSERT_TRUE(store->with_conn([](db::Connection& c) {
                     return c.exec("CREATE TRIGGER no_bookmarks BEFORE INSERT ON bookmarks BEGIN SELECT RAISE(ABORT, 'refused'); END");
                   }).ok());
  auto r = store->set_bookmark(model::SetBookmarkArgs{1001001, "", true});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  EXPECT_EQ(store->change_count.load(), 0u);
  EXPECT_TRUE(rows().empty());
}

}  // namespace
