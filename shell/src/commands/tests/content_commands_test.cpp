// The content commands over a small content database: answers as the records' JSON, and
// the library's refusals passed on.
#include <gtest/gtest.h>

#include "../../../../core/tests/content_fixture.hpp"
#include "commands/bridge.hpp"
#include "inline_host.hpp"
#include "facade/test_parts.hpp"
#include "json/json.hpp"

using namespace ostrane;
using namespace ostrane::commands;
using ostrane::testing_content::Fixture;
using ostrane::testing_content::TempDir;

namespace {

// Attaches a content database and no store, so content commands give real answers while a command
// that needs both parts is still refused.
class ContentCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.add_books();
    fx.add_chapter(1, 1, "In the beginning");
    // Block 1 is a heading and block 2 a paragraph, both in chapter 1001, which is book 1, chapter
    // 1. The reference to John 1:1 hangs on the heading, which is why the test asks for the cross
    // references of block 1.
    fx.exec(R"sql(
      INSERT INTO blocks(id, chapter_id, ord, kind) VALUES (1, 1001, 0, 'hdg'), (2, 1001, 1, 'p');
      INSERT INTO segments VALUES (1, 1, 0, NULL, 0, 0, 'The Creation', 0);
      INSERT INTO segments VALUES (2, 2, 0, 1001001, 1, 1, 'In the beginning 1', 0);
      INSERT INTO heading_refs VALUES (1, 0, 'John 1:1', 43001001, 43001001);
    )sql");
    fx.add_topic(1, std::nullopt, "Beginning", "Beginning", 0);
    host.core = std::make_shared<OstraneCore>(data.path());
    // The rows must be in place by now, since the core gets the database as opened here.
    facade::PartsForTest::set_content(*host.core, fx.open());
  }

  Reply call(std::string_view name, std::string_view args) { return bridge_test::call(host, name, args); }

  // Members are destroyed in reverse order, so the host lets go of its core before the data folder
  // and the fixture go away. Keep host last.
  Fixture fx;
  TempDir data;
  bridge_test::InlineHost host;
};

}  // namespace

TEST_F(ContentCommands, AnswersAreTheRecordsJson) {
  Reply ch = call("getChapter", R"({"book":1,"chapter":1})");
  ASSERT_TRUE(ch.ok) << ch.json;
  // Searching backwards from position 0 can only match at the start, so this tests a prefix. The
  // rest of the chapter is left unchecked.
  EXPECT_EQ(ch.json.rfind(R"({"status":"ok","value":{"book":1,"number":1,"blocks":[{"id":1,"ord":0,"kind":"hdg")", 0), 0u)
      << ch.json;
  Reply books = call("getBooks", "{}");
  ASSERT_TRUE(books.ok) << books.json;
  EXPECT_EQ(books.json.rfind(R"([{"id":1,"name":"Genesis")", 0), 0u);
  Reply refs = call("getCrossRefs", R"({"blockId":1})");
  EXPECT_EQ(refs.json, R"([{"label":"John 1:1","startVerseId":43001001,"endVerseId":43001001}])");
  // The page is limited to 2 verses, but total and byBook count all 31 matches.
  Reply page = call("searchVerses", R"({"q":"beginning","sort":"relevance","offset":0,"limit":2,"book":null,"wholeWords":false})");
  ASSERT_TRUE(page.ok) << page.json;
  EXPECT_NE(page.json.find(R"("total":31,"byBook":[{"book":1,"name":"Genesis","count":31}])"), std::string::npos);
  Reply passage = call("getPassage", R"({"range":{"startVerseId":1001001,"endVerseId":1001001}})");
  EXPECT_EQ(passage.json,
            R"({"range":{"start":1001001,"end":1001001},"reference":"Genesis 1:1","verses":[{"verseId":1001001,"reference":"Genesis 1:1","text":"In the beginning 1","omitted":false}]})");
  // "begin" finds the topic "Beginning", so part of a word is enough and case does not matter.
  Reply topics = call("searchTopics", R"({"q":"begin","limit":8})");
  EXPECT_EQ(topics.json, R"([{"topicId":1,"path":"Beginning"}])");
  Reply letters = call("listTopicLetters", "{}");
  EXPECT_EQ(letters.json, R"([{"letter":"B","count":1}])");
}

TEST_F(ContentCommands, LibraryRefusalsPassThrough) {
  // 51 fits a u16 and passes the argument reader, so it is the library that refuses it.
  Reply bad = call("getChapter", R"({"book":1,"chapter":51})");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.json.find("Genesis has 50 chapters, not 51"), std::string::npos) << bad.json;
  Reply missing = call("getTopic", R"({"topicId":5})");
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.json.find("no such record: topic 5"), std::string::npos) << missing.json;
  // 26 single letters and 7 pairs from aa to gg make 33 terms, one more than the limit.
  Reply terms = call("searchVerses", R"({"q":"a b c d e f g h i j k l m n o p q r s t u v w x y z aa bb cc dd ee ff gg","sort":"canonical","offset":0,"limit":5,"wholeWords":true})");
  EXPECT_FALSE(terms.ok);
  EXPECT_NE(terms.json.find("that search has 33 terms; this searches for at most 32 at once"), std::string::npos);
  Reply quick = call("quickSearch", R"({"q":"gen"})");
  EXPECT_FALSE(quick.ok);  // no store in this test
  // The message names both parts even though the content database is attached.
  EXPECT_NE(quick.json.find("quickSearch needs the content database reader and the annotations store"), std::string::npos);
}
