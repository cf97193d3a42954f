// Recently visited passages: one per chapter, newest first, at most 20, read leniently.
#include <gtest/gtest.h>

#include "store_fixture.hpp"
#include "user/kv.hpp"
#include "user/recent.hpp"

using namespace ostrane;
using namespace store_test;

namespace {

// Checks the list from two sides: visits() gives what the store decodes, stored() the raw text in
// kv. Both are needed because decoding is lenient and could hide a badly written value.
class Recent : public ::testing::Test {
 protected:
  void SetUp() override { store = open_store(dir.file("a.sqlite"), clock); }
  std::optional<std::string> stored() { return user::kv::get_kv(*store, "recent_passages"); }
  std::vector<VerseId> visits() {
    auto r = store->recent_visits();
    EXPECT_TRUE(r.ok());
    return r ? *r : std::vector<VerseId>{};
  }

  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
};

TEST_F(Recent, OneEntryPerChapterNewestFirst) {
  EXPECT_TRUE(visits().empty());
  ASSERT_TRUE(store->record_visit(43003016).ok());
  EXPECT_EQ(stored(), "43003016");
  ASSERT_TRUE(store->record_visit(1001001).ok());
  EXPECT_EQ(stored(), "1001001,43003016");
  // Same chapter as 43003016, so this verse replaces that entry and moves to the front.
  ASSERT_TRUE(store->record_visit(43003020).ok());
  EXPECT_EQ(visits(), (std::vector<VerseId>{43003020, 1001001}));
  EXPECT_EQ(stored(), "43003020,1001001");
  // Visits are not counted as changes, unlike a reader position that enters a new chapter.
  EXPECT_EQ(store->change_count.load(), 0u);
}

TEST_F(Recent, TwentyChaptersAtMost) {
  for (int ch = 1; ch <= 20; ++ch) ASSERT_TRUE(store->record_visit(make_verse_id(19, ch, 1)).ok());
  ASSERT_EQ(visits().size(), 20u);
  // The list is full, but chapter 5 only moves to the front with its new verse. Nothing is pushed
  // out, so chapter 1 stays last.
  ASSERT_TRUE(store->record_visit(make_verse_id(19, 5, 2)).ok());  // a chapter already listed
  auto list = visits();
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), make_verse_id(19, 5, 2));
  EXPECT_EQ(list.back(), make_verse_id(19, 1, 1));
  ASSERT_TRUE(store->record_visit(make_verse_id(19, 21, 1)).ok());  // a 21st chapter
  list = visits();
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), make_verse_id(19, 21, 1));
  // Chapter 1 was the oldest entry, so the 21st chapter pushes it out.
  EXPECT_EQ(std::count(list.begin(), list.end(), make_verse_id(19, 1, 1)), 0);
}

TEST_F(Recent, LenientReading) {
  ASSERT_TRUE(user::kv::set_kv(*store, "recent_passages", "43003016, 1001001,,abc,43003000,\u00a0+2001001 ,99999999999,-5").ok());
  // Spaces, the no-break space and a plus sign are tolerated. The empty item, "abc", verse 0 of a
  // chapter, the number past 32 bits and the negative one are dropped singly, without losing the
  // rest.
  EXPECT_EQ(visits(), (std::vector<VerseId>{43003016, 1001001, 2001001}));
  ASSERT_TRUE(store->record_visit(3001001).ok());
  // The next visit writes back only the entries that could be read, in plain form.
  EXPECT_EQ(stored(), "3001001,43003016,1001001,2001001");
  EXPECT_EQ(user::recent::decode(""), std::vector<VerseId>{});
}

TEST_F(Recent, RefusedVerses) {
  ASSERT_TRUE(store->record_visit(1001001).ok());
  // Verse 0, a book past the last, a verse past the chapter's end (John 3 has 36) and a negative
  // number.
  for (VerseId v : {43003000, 67001001, 43003037, -1}) {
    auto r = store->record_visit(v);
    ASSERT_FALSE(r.ok()) << v;
    ASSERT_NE(r.error().problem(), nullptr);
    EXPECT_EQ(r.error().problem()->kind(), user::annotation::Problem::Kind::RangeNotInCanon);
  }
  EXPECT_EQ(stored(), "1001001");
}

TEST_F(Recent, FailedReadKeepsTheList) {
  ASSERT_TRUE(store->record_visit(1001001).ok());
  // A value that is not text cannot be read: the visit fails instead of replacing the list.
  ASSERT_TRUE(store->with_conn([](db::Connection& c) {
                     return c.exec("UPDATE kv SET value = CAST('1001001' AS BLOB) WHERE key = 'recent_passages'");
                   }).ok());
  auto r = store->record_visit(2001001);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  auto kind = store->with_conn([](db::Connection& c) -> Result<std::string> {
    // The type is asked in SQL because the value no longer reads as text; "blob" shows that the
    // failed visit wrote nothing over it.
    db::Statement st = TRY(c.prepare("SELECT typeof(value) FROM kv WHERE key = 'recent_passages'"));
    TRY(st.step());
    return st.column_text(0);
  });
  ASSERT_TRUE(kind.ok());
  EXPECT_EQ(*kind, "blob");
}

}  // namespace
