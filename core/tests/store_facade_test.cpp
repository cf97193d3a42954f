// The facade's highlight, note and preference operations over a small content database and a
// real store: results, events and the places of listed annotations.
#include <gtest/gtest.h>

#include "facade/test_parts.hpp"
#include "ostrane/core.hpp"
#include "store_fixture.hpp"
#include "user/store.hpp"

using namespace ostrane;
using namespace store_test;
using user::annotation::Problem;

namespace {

// An in-memory database lives only as long as its connection, so the connection itself is handed
// over. The rows include the end of John 3 and the start of John 4, for ranges that cross a
// chapter.
db::Connection content_db() {
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
  EXPECT_TRUE(conn.exec("CREATE TABLE verses (id INTEGER PRIMARY KEY, text TEXT NOT NULL);"
                        "INSERT INTO verses VALUES (43003016, 'For God so loved the world'),"
                        "(43003017, 'For God did not send his Son'), (43003035, 'The Father loves the Son'),"
                        "(43003036, 'Whoever believes in the Son'), (43004001, 'Now Jesus learned'),"
                        "(43004002, 'although Jesus himself did not baptize');")
                  .ok());
  return conn;
}

// Takes one event without waiting, so it must already be queued when the facade call returns. The
// value {999} marks a missing or different event. An empty list could not serve for that, because
// deleting a note announces exactly that.
std::vector<VerseId> next_event(events::EventReceiver& rx) {
  auto e = rx.try_recv();
  EXPECT_TRUE(e.has_value());
  if (!e) return {999};
  const auto* changed = std::get_if<events::AnnotationsChanged>(&*e);
  EXPECT_NE(changed, nullptr);
  return changed ? changed->verse_ids : std::vector<VerseId>{999};
}

// Puts a content database and a real store behind the facade. Member order matters: the core is
// built from the folder's path and the receiver from the core, and destruction runs the other way,
// so the folder is removed last. The receiver subscribes before any test writes, so no event is
// missed.
class Facade : public ::testing::Test {
 protected:
  void SetUp() override {
    facade::PartsForTest::set_content(core, content_db());
    auto store = user::Store::open(dir.file("ostrane.sqlite"), "d", CONTENT_V1, clock.fn());
    ASSERT_TRUE(store.ok());
    facade::PartsForTest::set_store(core, std::shared_ptr<user::Store>(std::move(store).value()));
  }
  TempDir dir;
  TestClock clock;
  OstraneCore core{dir.file("")};
  events::EventReceiver rx = core.subscribe();
};

// Leaves id and offsets unset, which asks for new highlights over whole verses.
model::SetHighlightArgs highlight_args(VerseId start, VerseId end, std::string color = "amber") {
  model::SetHighlightArgs a;
  a.start_verse_id = start;
  a.end_verse_id = end;
  a.color = std::move(color);
  return a;
}

}  // namespace

TEST_F(Facade, HighlightsWithTheirEvents) {
  auto set = core.set_highlight(highlight_args(43003016, 43003017));
  ASSERT_TRUE(set.ok()) << set.error().message();
  ASSERT_EQ(set->size(), 2u);
  // One call over two verses makes two highlights but a single event that names both.
  EXPECT_EQ(next_event(rx), (std::vector<VerseId>{43003016, 43003017}));

  auto listed = core.list_highlights(43003016, 43003016);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].anchor.quote, "For God so loved the world");

  auto all = core.list_all_highlights();
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].reference, "John 3:16");
  EXPECT_EQ((*all)[0].book, "John");

  // A refused write emits nothing.
  auto bad = core.set_highlight(highlight_args(43003016, 43003016, "Red"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(*bad.error().problem(), Problem::not_a_color_key("Red"));
  // An empty queue also shows that the earlier successful write sent no second event.
  EXPECT_FALSE(rx.try_recv().has_value());

  // Clearing names every verse of the range, across the chapter end, also with nothing cleared.
  auto cleared = core.clear_highlight(43003035, 43004002);
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(*cleared, 0u);
  // Verse 36 ends chapter 3, so the step after 43003036 is 43004001. The event comes from the
  // range and not from the rows cleared, which were none.
  EXPECT_EQ(next_event(rx), (std::vector<VerseId>{43003035, 43003036, 43004001, 43004002}));
  // A range over two books clears but forms no range to announce.
  auto across = core.clear_highlight(43003016, 44001001);
  ASSERT_TRUE(across.ok());
  // The two are the highlights set on verses 16 and 17 at the start of the test. They are cleared
  // although the range ends in book 44.
  EXPECT_EQ(*across, 2u);
  EXPECT_FALSE(rx.try_recv().has_value());
}

TEST_F(Facade, NotesWithTheirPlacesAndEvents) {
  using model::NoteBody;
  using model::NoteTarget;
  const NoteBody hi{NoteBody::Text{"Hi"}};
  ASSERT_TRUE(core.upsert_note({std::nullopt, NoteTarget{NoteTarget::Chapter{43, 3}}, hi}).ok());
  // A chapter note is anchored at verse 0 of its chapter: book 43, chapter 3 gives 43 * 1000000 +
  // 3 * 1000 = 43003000. A book note also has chapter 0, giving 43000000.
  EXPECT_EQ(next_event(rx), (std::vector<VerseId>{43003000}));
  ASSERT_TRUE(core.upsert_note({std::nullopt, NoteTarget{NoteTarget::Book{43}}, hi}).ok());
  EXPECT_EQ(next_event(rx), (std::vector<VerseId>{43000000}));
  auto verse = core.upsert_note({std::nullopt, NoteTarget{NoteTarget::Verse{43003016}}, hi});
  ASSERT_TRUE(verse.ok());
  EXPECT_EQ(next_event(rx), (std::vector<VerseId>{43003016}));

  // A book note outside the canon can only arrive by merge; it lists with empty places.
  facade::PartsForTest::store(core)->with_conn([](db::Connection& c) {
    // Plain SQL goes round the canon check that refuses Book{70} at the end of this test.
    ASSERT_TRUE(c.exec("INSERT INTO notes (id, verse_id, quote, content_sha256, created_at, updated_at, device_id, "
                       "content_version, scope) VALUES ('far', 70000000, '', '', 1, 1, 'p', 'cv', 'book')")
                    .ok());
  });
  auto all = core.list_all_notes();
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all->size(), 4u);
  // The list follows the anchor ids, not the order of writing: the chapter note was written first,
  // but 43000000 sorts before 43003000.
  EXPECT_EQ((*all)[0].reference, "John");
  EXPECT_EQ((*all)[0].heading, "John");
  EXPECT_EQ((*all)[1].reference, "John 3");
  EXPECT_EQ((*all)[1].heading, "John 3");
  EXPECT_EQ((*all)[2].reference, "John 3:16");
  // The reference names the verse while the heading names its chapter; for chapter and book notes
  // the two are equal.
  EXPECT_EQ((*all)[2].heading, "John 3");
  EXPECT_EQ((*all)[3].reference, "");
  EXPECT_EQ((*all)[3].heading, "");

  auto in_chapter = core.list_notes(43003001, 43003036);
  ASSERT_TRUE(in_chapter.ok());
  // The range starts at verse 1, so the chapter note at 43003000 and the book note at 43000000
  // fall below it and only the verse note is listed.
  ASSERT_EQ(in_chapter->size(), 1u);

  auto missing = core.delete_note("no-such-note");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(*missing);
  // Deleting an unknown id is a success with the value false and still sends an event. Its list is
  // empty, as it is for a real deletion, so a listener cannot learn from it which verses changed.
  EXPECT_EQ(next_event(rx), std::vector<VerseId>{});
  auto deleted = core.delete_note(verse->id);
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(*deleted);
  EXPECT_EQ(next_event(rx), std::vector<VerseId>{});

  auto outside = core.upsert_note({std::nullopt, NoteTarget{NoteTarget::Book{70}}, hi});
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(*outside.error().problem(), Problem::range_not_in_canon(70000000, 70000000));
  EXPECT_FALSE(rx.try_recv().has_value());
}

TEST_F(Facade, Preferences) {
  auto unset = core.get_pref("theme");
  ASSERT_TRUE(unset.ok());
  // A valid key that was never set is a success holding nullopt, not an error.
  EXPECT_EQ(*unset, std::nullopt);
  ASSERT_TRUE(core.set_pref({"theme", "dark"}).ok());
  EXPECT_EQ(*core.get_pref("theme"), "dark");
  // Reading checks the key as well, so a malformed key is an error and cannot be mistaken for an
  // unset one.
  auto bad = core.get_pref("Theme");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(*bad.error().problem(), Problem::not_a_preference_key("Theme"));
  // Neither the stored preference nor the refused key sends an event.
  EXPECT_FALSE(rx.try_recv().has_value());
}
