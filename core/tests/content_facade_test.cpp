/*
 * Tests OstraneCore as the layer in front of the content reader and the annotations store. A core
 * starts with neither part, and PartsForTest plugs in a fixture database or a store. The tests
 * check which error comes first when a part is absent, and that results and errors of the content
 * library come through once it is there.
 */
#include <gtest/gtest.h>

#include "content_fixture.hpp"
#include "facade/test_parts.hpp"
#include "ostrane/core.hpp"
#include "user/store.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
using ostrane::testing_content::TempDir;

TEST(ContentFacade, PartCheckAndRangeFirst) {
  TempDir data;
  OstraneCore core(data.path());
  auto ch = core.get_chapter(1, 1);
  ASSERT_FALSE(ch.ok());
  EXPECT_EQ(ch.error().message(), "getChapter needs the content database reader, which is not in this build");
  EXPECT_EQ(core.list_topic_letters().error().message(),
            "listTopicLetters needs the content database reader, which is not in this build");
  // A backwards range is refused as a range, with or without content.
  auto backwards = core.get_passage(1001002, 1001001);
  ASSERT_FALSE(backwards.ok());
  EXPECT_EQ(backwards.error().message(), "invalid reference: range runs backwards: 1001002..1001001");
  // A range of one verse is valid, so this call passes the range check and then reports the
  // missing part.
  EXPECT_EQ(core.get_passage(1001001, 1001001).error().kind(), Error::Kind::PartMissing);
}

TEST(ContentFacade, ForwardsToTheLibrary) {
  Fixture fx;
  fx.add_chapter(1, 1, "In the beginning");
  fx.run("INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (1, 1001, 0, 'p')");
  fx.run("INSERT INTO footnotes VALUES (3, 1001, 0, 'a', 1001001, '[]')");
  fx.add_topic(1, std::nullopt, "Beginning", "Beginning", 0);
  fx.meta("edition", "Reader");
  TempDir data;
  OstraneCore core(data.path());
  facade::PartsForTest::set_content(core, fx.open());

  auto ch = core.get_chapter(1, 1);
  ASSERT_TRUE(ch.ok()) << ch.error().message();
  EXPECT_TRUE(ch->is_ok());
  // The facade takes book and chapter, while the library function looks footnotes up by chapter
  // id.
  EXPECT_EQ(core.get_footnotes(1, 1)->size(), 1u);
  EXPECT_EQ(core.get_chapter(1, 51).error().message(), "invalid annotation: Genesis has 50 chapters, not 51");
  auto page = core.search_verses("beginning", model::SearchOrder::Relevance, 0, 5, 1, true);
  ASSERT_TRUE(page.ok()) << page.error().message();
  // Genesis 1 has 31 verses and the fixture gives them the same text, so all of them match. The
  // total counts every match, while the page stops at the limit of 5.
  EXPECT_EQ(page->total, 31u);
  EXPECT_EQ(page->hits.size(), 5u);
  EXPECT_EQ(core.get_passage(1001001, 1001003)->verses.size(), 3u);
  EXPECT_EQ(core.search_topics("begin", 8)->size(), 1u);
  EXPECT_EQ(core.list_topic_roots("b")->size(), 1u);
  EXPECT_EQ(core.get_topic(2).error().message(), "no such record: topic 2");
  // A single metadata entry is not enough for the full record, and the call reports this as a text
  // shape error.
  EXPECT_EQ(core.get_content_meta().error().kind(), Error::Kind::TextShape);
  EXPECT_EQ(core.get_books().error().kind(), Error::Kind::CanonMismatch);  // no book rows
}

TEST(ContentFacade, QuickSearchNeedsBothPartsAndTakesTheStoresNotes) {
  Fixture fx;
  fx.add_verse(43003016, "For God so loved the world");
  TempDir data;
  OstraneCore core(data.path());
  facade::PartsForTest::set_content(core, fx.open());
  auto missing = core.quick_search("loved");
  ASSERT_FALSE(missing.ok());
  // Content is already set here, but the message still names both parts the call needs.
  EXPECT_EQ(missing.error().message(),
            "quickSearch needs the content database reader and the annotations store, which is not in this build");

  auto store = user::Store::open((data.path() / user::Store::FILE_NAME).string(), "test (linux)", std::string(64, 'a'));
  ASSERT_TRUE(store.ok()) << store.error().message();
  // The core shares ownership of the store, so the pointer is converted from the one open
  // returned.
  facade::PartsForTest::set_store(core, std::shared_ptr<user::Store>(std::move(store).value()));
  auto r = core.quick_search("loved");
  ASSERT_TRUE(r.ok()) << r.error().message();
  ASSERT_EQ(r->verses.size(), 1u);
  EXPECT_EQ(r->verse_total, 1u);
  // The new store has no notes, so the verse hit comes from the content database alone.
  EXPECT_TRUE(r->notes.empty());
}
