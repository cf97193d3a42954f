// The facade over bookmarks, groups, positions and recent passages: references, previews,
// events after success only, and the part checks.
#include <gtest/gtest.h>

#include "facade/bookmark_preview.hpp"
#include "facade/test_parts.hpp"
#include "ostrane/core.hpp"
#include "store_fixture.hpp"
#include "text/utf8.hpp"
#include "user/position.hpp"

using namespace ostrane;
using namespace store_test;

namespace {

// An in-memory database lives as long as its connection, so the connection itself is handed to the
// core. It holds just two verses; any other bookmarked verse has no text to preview.
db::Connection content_db() {
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  EXPECT_TRUE(conn.ok());
  auto c = std::move(conn).value();
  EXPECT_TRUE(c.exec("CREATE TABLE verses (id INTEGER PRIMARY KEY, text);"
                     "INSERT INTO verses VALUES (43003016, 'For God so loved the world');"
                     "INSERT INTO verses VALUES (1001001, 'In the beginning God created the heavens and the earth. "
                     "Now the earth was formless and void, and darkness was over the surface of the deep.');")
                  .ok());
  return c;
}

// Puts a content database and a store into a core and listens to its events, so a test can check
// both the answer and what was announced.
class Facade : public ::testing::Test {
 protected:
  void SetUp() override {
    facade::PartsForTest::set_content(core, content_db());
    auto s = open_store(dir.file("a.sqlite"), clock);
    // The plain pointer is taken before ownership moves into the core. It lets a test write to the
    // store without going through the facade, and is valid as long as the core keeps the store.
    store = s.get();
    facade::PartsForTest::set_store(core, std::shared_ptr<user::Store>(std::move(s)));
  }
  // Takes out all waiting events, so the next call sees only what happened since. Tests also call
  // it just to clear the queue.
  std::vector<events::OstraneEvent> drain() {
    std::vector<events::OstraneEvent> out;
    while (auto e = events.try_recv()) out.push_back(std::move(*e));
    return out;
  }
  static std::vector<events::OstraneEvent> changed(std::vector<VerseId> ids) {
    return {events::AnnotationsChanged{std::move(ids)}};
  }

  TempDir dir;
  TestClock clock;
  OstraneCore core{dir.file("")};
  // Declared after the core because its initializer calls core.subscribe(), and members are
  // initialized in declaration order.
  events::EventReceiver events = core.subscribe();
  user::Store* store = nullptr;
};

TEST(BookmarkPreview, CutsAtNinetyScalarValues) {
  const std::string E = "\u2026";
  // Builds texts of an exact length, so each case below sits right at a limit.
  auto run = [](char c, std::size_t n) { return std::string(n, c); };
  const std::string ninety = run('a', 90);
  EXPECT_EQ(facade::bookmark_preview(ninety), ninety);
  EXPECT_EQ(facade::bookmark_preview(""), "");

  // 91 characters, the last space of the first 90 at byte 40: not cut.
  const std::string early = run('a', 40) + " " + run('b', 50);
  ASSERT_EQ(early.size(), 91u);
  // The cut keeps 40 a's, the space and 49 b's, in the middle of the second word. A space that
  // early would throw away too much of the text.
  EXPECT_EQ(facade::bookmark_preview(early), early.substr(0, 90) + E);

  // The last space at byte 60: cut just before it.
  const std::string late = run('a', 60) + " " + run('b', 30);
  // Of 91 characters the first 90 are looked at, and their last space, at byte 60, is late enough
  // to cut at. The space itself is dropped before the ellipsis.
  EXPECT_EQ(facade::bookmark_preview(late), run('a', 60) + E);

  // Bytes decide the cut, not characters: 25 two-byte letters put a space at character 25 but
  // byte 50.
  std::string wide;
  for (int i = 0; i < 25; ++i) wide += "\u00e9";
  wide += " " + run('c', 70);
  // The text has 96 characters. The space would be too early if its position were counted in
  // characters, but byte 50 is late enough, so only the 25 accented letters are kept.
  EXPECT_EQ(facade::bookmark_preview(wide), wide.substr(0, 50) + E);

  // 90 two-byte letters: exactly 90 characters, no cut.
  std::string accents;
  for (int i = 0; i < 90; ++i) accents += "\u00e9";
  // 180 bytes but 90 characters: whether to shorten at all is decided by characters, unlike the
  // place of the cut.
  EXPECT_EQ(facade::bookmark_preview(accents), accents);
}

TEST_F(Facade, BookmarksCarryReferenceAndPreview) {
  auto on = core.set_bookmark(model::SetBookmarkArgs{43003016, "love", true});
  ASSERT_TRUE(on.ok() && *on);
  EXPECT_EQ((*on)->reference, "John 3:16");
  EXPECT_EQ((*on)->preview, "For God so loved the world");
  EXPECT_EQ(drain(), changed({43003016}));

  ASSERT_TRUE(core.set_bookmark(model::SetBookmarkArgs{1001001, "", true}).ok());
  // The canon knows this verse though the content database has no row for it. The bookmark is
  // accepted, and its preview is empty rather than an error.
  ASSERT_TRUE(core.set_bookmark(model::SetBookmarkArgs{40017021, "", true}).ok());  // no text in the content
  auto list = core.list_bookmarks();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 3u);
  // Bookmarked second but listed first, since the list follows the order of the verses.
  EXPECT_EQ((*list)[0].reference, "Genesis 1:1");
  // The 90th character falls inside "void": cut at the space before it.
  EXPECT_EQ((*list)[0].preview,
            "In the beginning God created the heavens and the earth. Now the earth was formless and\u2026");
  EXPECT_EQ((*list)[1].reference, "Matthew 17:21");
  EXPECT_EQ((*list)[1].preview, "");
  EXPECT_EQ((*list)[2].label, "love");
  // Clears the events of the two later bookmarks, so that the next check sees the switching off
  // alone.
  drain();

  auto off = core.set_bookmark(model::SetBookmarkArgs{43003016, "", false});
  ASSERT_TRUE(off.ok());
  EXPECT_EQ(*off, std::nullopt);
  EXPECT_EQ(drain(), changed({43003016}));

  // The refused call must leave the queue empty: an event goes out only after a successful write.
  auto refused = core.set_bookmark(model::SetBookmarkArgs{43003000, "", true});
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(drain().empty());
}

TEST_F(Facade, GroupOperationsAnnounceEmptyChanges) {
  auto g = core.set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, "Psalms", false});
  ASSERT_TRUE(g.ok() && *g);
  // A group change concerns no verse, so the event carries an empty list; it is still sent.
  EXPECT_EQ(drain(), changed({}));
  const std::string id = (*g)->id;
  // No bookmark with the id b1 or b2 exists; a group takes the ids as given.
  ASSERT_TRUE(core.set_bookmark_group_member(model::SetGroupMemberArgs{id, "b1", true}).ok());
  ASSERT_TRUE(core.set_bookmark_group_member(model::SetGroupMemberArgs{id, "b2", true}).ok());
  auto moved = core.move_bookmark_in_group(model::MoveBookmarkArgs{id, "b2", std::string("b1")});
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->bookmark_ids, (std::vector<std::string>{"b2", "b1"}));
  // One event each for the two added members and the move.
  EXPECT_EQ(drain().size(), 3u);
  auto list = core.list_bookmark_groups();
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 1u);
  EXPECT_TRUE(drain().empty());

  // Two refusals, a bookmark that is not a member and a name that is blank once trimmed, and
  // neither may announce anything.
  EXPECT_FALSE(core.move_bookmark_in_group(model::MoveBookmarkArgs{id, "b9", std::nullopt}).ok());
  EXPECT_FALSE(core.set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, " ", false}).ok());
  EXPECT_TRUE(drain().empty());
  auto del = core.set_bookmark_group(model::SetBookmarkGroupArgs{id, "", true});
  ASSERT_TRUE(del.ok());
  EXPECT_EQ(*del, std::nullopt);
  EXPECT_EQ(drain(), changed({}));
}

TEST_F(Facade, PositionsOffersAndVisitsEmitNothing) {
  auto pos = core.set_position(model::SetPositionArgs{"reader", 43003016});
  ASSERT_TRUE(pos.ok());
  auto got = core.get_position("reader");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, *pos);
  // The peer's time is one past the clock that stamped the local position, so the peer is the more
  // recent. The last field is empty because this position has not been offered yet.
  ASSERT_TRUE(store->set_peer_positions({{"p", {"Phone", 45001001, clock.ms->load() + 1, std::nullopt}}}).ok());
  auto offer = core.take_continue_offer();
  ASSERT_TRUE(offer.ok() && *offer);
  // The offer names the chapter only, though the peer's position is a verse id.
  EXPECT_EQ((*offer)->reference, "Romans 1");
  ASSERT_TRUE(core.record_visit(43003016).ok());
  ASSERT_TRUE(core.record_visit(1001001).ok());
  auto recent = core.list_recent_passages();
  ASSERT_TRUE(recent.ok());
  // The latest visit comes first.
  EXPECT_EQ(*recent, (std::vector<model::RecentPassage>{{1001001, "Genesis 1:1"}, {43003016, "John 3:16"}}));
  EXPECT_TRUE(drain().empty());
}

TEST(FacadeParts, BookmarksNeedBothParts) {
  TempDir dir;
  TestClock clock;
  OstraneCore core(dir.file(""));
  // Only the store is put in, so the content database reader is the part that is missing.
  facade::PartsForTest::set_store(core, std::shared_ptr<user::Store>(open_store(dir.file("a.sqlite"), clock)));
  auto list = core.list_bookmarks();
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error().kind(), Error::Kind::PartMissing);
  // The message names all the parts the call needs, including the store that is present.
  EXPECT_EQ(list.error().message(),
            "listBookmarks needs the content database reader and the annotations store, which is not in this build");
  EXPECT_FALSE(core.set_bookmark(model::SetBookmarkArgs{1001001, "", true}).ok());
  // The store alone serves groups, positions and visits.
  EXPECT_TRUE(core.list_bookmark_groups().ok());
  EXPECT_TRUE(core.record_visit(1001001).ok());

  // A core with neither part. getPosition names the store alone, as it needs no content.
  OstraneCore bare(dir.file(""));
  auto pos = bare.get_position("reader");
  ASSERT_FALSE(pos.ok());
  EXPECT_EQ(pos.error().message(), "getPosition needs the annotations store, which is not in this build");
}

}  // namespace
