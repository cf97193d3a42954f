/*
 * Tests the facade and its helpers without going through verification or attach_content. Where
 * content is needed, memory_db builds an in-memory database and PartsForTest::set_content puts it
 * into the core. The other tests run on a bare core or call free functions such as
 * device_name_from, range_verse_ids and sync_is_due with tables of inputs. Together they fix the
 * wording of part errors, the events a subscriber sees, and the edges of the small helpers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "facade/content_verses.hpp"
#include "facade/sync_due.hpp"
#include "facade/test_parts.hpp"
#include "facade/verse_walk.hpp"
#include "ostrane/core.hpp"

using namespace ostrane;
using facade::Part;

namespace {

std::string message_of(const Result<void>& r) { return r ? std::string("ok") : r.error().message(); }
// Serves results that carry a value. For Result<void> the plain overload above is chosen, since a
// non-template wins when both match equally well.
template <class T>
std::string message_of(const Result<T>& r) { return r ? std::string("ok") : r.error().message(); }

// Opens a private database that lasts as long as its connection, which is why the connection is
// moved out and returned. A null sql leaves it without tables, for tests that need a content part
// to be present or a read to fail.
db::Connection memory_db(const char* sql) {
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(conn.ok());
  auto c = std::move(conn).value();
  if (sql) {
    EXPECT_TRUE(c.exec(sql).ok());
  }
  return c;
}

}  // namespace

TEST(FacadeParts, WithoutPartsEveryPartNeedingOperationNamesItsPart) {
  // The folder does not exist, so neither building the facade nor the part checks may depend on
  // it.
  OstraneCore core("/nonexistent/data");
  EXPECT_FALSE(core.has_content());
  EXPECT_FALSE(core.has_store());
  // The operations run while the table is being built, and the loop below compares the texts.
  // Messages use the camelCase operation name, so record_visit reports "recordVisit".
  const std::pair<std::string, std::string> cases[] = {
      {message_of(core.record_visit(43003016)), "recordVisit needs the annotations store, which is not in this build"},
      {message_of(core.get_pref("theme")), "getPref needs the annotations store, which is not in this build"},
      {message_of(core.delete_note("n1")), "deleteNote needs the annotations store, which is not in this build"},
      {message_of(core.clear_highlight(43003016, 43003017)),
       "clearHighlight needs the annotations store, which is not in this build"},
      {message_of(core.import_due()), "importDue needs the annotations store, which is not in this build"},
      {message_of(core.sync_due(1'002'000)), "syncDue needs the annotations store, which is not in this build"},
      {message_of(core.sync_bookmark()), "syncBookmark needs the annotations store, which is not in this build"},
      {message_of(core.set_sync_error(std::nullopt)),
       "setSyncError needs the annotations store, which is not in this build"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(FacadeParts, PartChecksTestTheContentFirstAndNameTheCombinedPart) {
  OstraneCore core("/tmp");
  EXPECT_EQ(message_of(core.check_part("getChapter", Part::Content)),
            "getChapter needs the content database reader, which is not in this build");
  EXPECT_EQ(message_of(core.check_part("setHighlight", Part::Both)),
            "setHighlight needs the content database reader and the annotations store, which is not in this build");

  // Now only the store is missing. An operation that needs both parts still names the combined
  // part, not just the absent one, while a content-only check passes.
  facade::PartsForTest::set_content(core, memory_db(nullptr));
  EXPECT_TRUE(core.has_content());
  EXPECT_TRUE(core.check_part("getChapter", Part::Content).ok());
  EXPECT_EQ(message_of(core.check_part("quickSearch", Part::Both)),
            "quickSearch needs the content database reader and the annotations store, which is not in this build");
  EXPECT_EQ(message_of(core.check_part("listHighlights", Part::Store)),
            "listHighlights needs the annotations store, which is not in this build");
}

TEST(FacadeParts, DeviceNameFollowsUserThenUsernameThenUnknown) {
  struct Case { const char* user; const char* username; const char* want; };
  // A null pointer stands for an unset variable. In the row with two bad values, \xff never occurs
  // in UTF-8 and \xc3 lacks a continuation byte because \x28 is not one, so neither name is usable
  // and "unknown" is left.
  const Case cases[] = {
      {"ada", "bo", "ada (linux)"},
      {nullptr, "bo", "bo (linux)"},
      {nullptr, nullptr, "unknown (linux)"},
      {"", "bo", " (linux)"},            // an empty USER still counts as set
      {"\xff\xfe", "bo", "bo (linux)"},  // USER that is not UTF-8 falls through
      {"\xff", "\xc3\x28", "unknown (linux)"},
      {"j\xc3\xb6rg", nullptr, "j\xc3\xb6rg (linux)"},
  };
  for (const auto& c : cases) EXPECT_EQ(facade::device_name_from(c.user, c.username), c.want);
}

TEST(FacadeParts, DeviceNameReadsTheEnvironment) {
  const char* saved_user = std::getenv("USER");
  const char* saved_username = std::getenv("USERNAME");
  // The values are copied before the first setenv, which may invalidate what getenv returned.
  // Afterwards the two pointers serve only to tell whether a variable was set.
  std::string keep_user = saved_user ? saved_user : "", keep_username = saved_username ? saved_username : "";

  unsetenv("USER");
  setenv("USERNAME", "bo", 1);
  EXPECT_EQ(facade::device_name(), "bo (linux)");
  unsetenv("USERNAME");
  EXPECT_EQ(facade::device_name(), "unknown (linux)");
  // USERNAME is unset at this point, yet the empty USER is still used and leaves nothing before
  // the space.
  setenv("USER", "", 1);
  EXPECT_EQ(facade::device_name(), " (linux)");
  // A lone \xc3 is the start of a two-byte sequence without its second byte, so it is not UTF-8
  // and USERNAME is used.
  setenv("USER", "\xc3", 1);
  setenv("USERNAME", "bo", 1);
  EXPECT_EQ(facade::device_name(), "bo (linux)");

  if (saved_user) setenv("USER", keep_user.c_str(), 1); else unsetenv("USER");
  if (saved_username) setenv("USERNAME", keep_username.c_str(), 1); else unsetenv("USERNAME");
}

TEST(FacadeEvents, GoToVerseGoesOutUnchangedAndDroppingTheFacadeClosesTheChannel) {
  // Held by pointer so that reset() can destroy the facade while the receiver lives on.
  auto core = std::make_shared<OstraneCore>("/tmp");
  auto rx = core->subscribe();
  core->request_go_to_verse(43003016);
  core->request_go_to_verse(99999999);  // no such verse: still emitted as given
  core->request_go_to_verse(-5);
  EXPECT_EQ(rx.try_recv(), OstraneEvent(events::GoToVerse{43003016}));
  EXPECT_EQ(rx.try_recv(), OstraneEvent(events::GoToVerse{99999999}));
  EXPECT_EQ(rx.try_recv(), OstraneEvent(events::GoToVerse{-5}));
  // An empty queue does not count as closed: all three events have been taken, but the facade
  // still exists.
  EXPECT_FALSE(rx.closed());
  core.reset();
  // With the facade gone and nothing left in the queue, recv returns nullopt instead of an event.
  EXPECT_EQ(rx.recv(), std::nullopt);
  EXPECT_TRUE(rx.closed());
}

TEST(FacadeEvents, AFailedPartCheckEmitsNothing) {
  OstraneCore core("/tmp");
  auto rx = core.subscribe();
  // Neither call has a store to work on, so both stop at the part check, and nothing may have been
  // queued before that point.
  EXPECT_FALSE(core.delete_note("x").ok());
  EXPECT_FALSE(core.clear_highlight(43003001, 43003002).ok());
  EXPECT_EQ(rx.try_recv(), std::nullopt);
}

TEST(ContentVerses, TellsAMissingRowFromAFailedRead) {
  OstraneCore core("/tmp");
  // The text column is declared without a type on purpose: SQLite then keeps 17 as an integer. A
  // TEXT column would turn it into '17' and the read would succeed.
  facade::PartsForTest::set_content(
      core, memory_db("CREATE TABLE verses (id INTEGER PRIMARY KEY, text);"
                      "INSERT INTO verses VALUES (43003016, 'For God so loved the world');"
                      "INSERT INTO verses VALUES (43003017, 17);"));
  facade::ContentVerses verses(*facade::PartsForTest::content(core));

  EXPECT_EQ(verses.verse_text(43003016), "For God so loved the world");
  // read_verse_text has three outcomes: an error, an ok result holding nullopt for a missing row,
  // and an ok result holding the text. verse_text folds the first two into nullopt.
  auto missing = verses.read_verse_text(43003099);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(*missing, std::nullopt);
  EXPECT_EQ(verses.verse_text(43003099), std::nullopt);

  // A number where text belongs is a failed read, not a missing verse; verse_text hides it.
  EXPECT_FALSE(verses.read_verse_text(43003017).ok());
  EXPECT_EQ(verses.verse_text(43003017), std::nullopt);
  // The lock is released after a failure: the next read works.
  EXPECT_EQ(verses.verse_text(43003016), "For God so loved the world");
}

TEST(ContentVerses, ADatabaseWithoutTheTableFailsTheReadAndReadsAsNone) {
  OstraneCore core("/tmp");
  facade::PartsForTest::set_content(core, memory_db(nullptr));
  facade::ContentVerses verses(*facade::PartsForTest::content(core));
  // The content part is present but has no verses table, so the query itself fails with an Sqlite
  // error. verse_text again shows this as none.
  auto r = verses.read_verse_text(1001001);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  EXPECT_EQ(verses.verse_text(1001001), std::nullopt);
}

TEST(FacadeHelpers, RangeVerseIdsWalkOnAcrossChapterEnds) {
  struct Case { VerseId start, end; std::vector<VerseId> want; };
  // An id is book * 1000000 + chapter * 1000 + verse, so counting up by one would run into ids
  // that do not exist. John 3 ends at verse 36, so after 43003036 comes 43004001; Psalm 117 has
  // two verses, so 19117002 leads to 19118001. The last row ends on the final verse of book 66,
  // where no next chapter exists to step into.
  const Case cases[] = {
      {43003035, 43004002, {43003035, 43003036, 43004001, 43004002}},
      {43003016, 43003016, {43003016}},
      {19117001, 19118001, {19117001, 19117002, 19118001}},
      {66022020, 66022021, {66022020, 66022021}},
  };
  for (const auto& c : cases) {
    auto range = VerseRange::create(c.start, c.end);
    ASSERT_TRUE(range.ok()) << c.start;
    EXPECT_EQ(facade::range_verse_ids(*range), c.want) << c.start << ".." << c.end;
  }
  // A whole book's worth of verses comes out complete.
  auto jude = VerseRange::create(65001001, 65001025);
  ASSERT_TRUE(jude.ok());
  EXPECT_EQ(facade::range_verse_ids(*jude).size(), 25u);
}

TEST(FacadeHelpers, SyncIsDueTwoSecondsAfterAChange) {
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
  struct Case { std::int64_t pending, now; bool due; };
  // Times are in milliseconds. A change at 1'000'000 has an age of 1999 at 1'001'999 and is not
  // due; at 1'002'000 the age is 2000 and it is. A pending value of 0 means no change is waiting,
  // so it is not due even at MAX. From MIN to MAX the difference does not fit 64 bits, and a plain
  // subtraction would overflow.
  const Case cases[] = {
      {0, 0, false},         {0, MAX, false},      {1'000'000, 1'001'999, false}, {1'000'000, 1'002'000, true},
      {1'000'000, 999'000, false},  // clock went backwards
      {MIN, MAX, true},             // the age overflows: still plainly old enough
      {MAX, MIN, false},
  };
  for (const auto& c : cases) EXPECT_EQ(facade::sync_is_due(c.pending, c.now), c.due) << c.pending << " " << c.now;
}

TEST(FacadeReferences, WorkWithoutPartsAndPassTheRangeErrorOn) {
  OstraneCore core("/tmp");
  auto jump = core.parse_reference("John 3:16");
  ASSERT_TRUE(jump.has_value());
  EXPECT_EQ(jump->kind, refs::JumpResult::Kind::Exact);
  // The extra parentheses are needed: without them the preprocessor would split the braced pair at
  // its comma and see too many macro arguments.
  EXPECT_EQ(jump->range, (VerseRange{43003016, 43003016}));
  // Text that is no reference gives nullopt rather than an error.
  EXPECT_EQ(core.parse_reference("hello there"), std::nullopt);

  auto text = core.format_reference(43003016, 43003018, RefStyle::Full);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "John 3:16\u201318");
  // John 21:25 and Acts 1:1 are neighbouring verses, but a range must stay within one book. The
  // error from the range check has to arrive with its text unchanged.
  auto spans_books = core.format_reference(43021025, 44001001, RefStyle::Full);
  ASSERT_FALSE(spans_books.ok());
  EXPECT_EQ(spans_books.error().kind(), Error::Kind::InvalidReference);
  EXPECT_EQ(spans_books.error().message(), "invalid reference: a range may not span books: 43021025..44001001");

  // A single chapter of book 19 is headed "Psalm". The lines below step just outside the limits:
  // there are 66 books, chapters start at 1, and Genesis has 50 of them. Each gives nullopt.
  EXPECT_EQ(core.format_chapter(19, 117, RefStyle::Full), "Psalm 117");
  EXPECT_EQ(core.format_chapter(67, 1, RefStyle::Full), std::nullopt);
  EXPECT_EQ(core.format_chapter(1, 0, RefStyle::Full), std::nullopt);
  EXPECT_EQ(core.format_chapter(1, 51, RefStyle::Full), std::nullopt);
}
