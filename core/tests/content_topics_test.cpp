/*
 * Runs the topic queries against a small database built by topical_index and checks letters,
 * roots, single topics, sections and the topics that cite a verse. A test creates a Fixture, fills
 * it, and only then opens the connection that the queries take. Expected values depend on the ids,
 * names and ordinals inserted there, so a row added to topical_index can change results in several
 * tests. Failures come back as error results, which the tests check by kind or message.
 */
#include <gtest/gtest.h>

#include "content/topics.hpp"
#include "content_fixture.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
namespace topics = ostrane::content::topics;
using model::TopicHit;

namespace {

// Roots: Abraham, apostles (lower case), Faith (with a sub-topic whose name starts with a
// digit), "Quoted", 7 Churches, Élan; Zion without entries but with cited children.
void topical_index(Fixture& fx) {
  // Arguments are the id, the parent id, the name, the full path and the depth. Roots have no
  // parent and depth 0; a child's path repeats its parent's path before " > ".
  fx.add_topic(1, std::nullopt, "Abraham", "Abraham", 0);
  fx.add_topic(2, std::nullopt, "apostles", "apostles", 0);
  fx.add_topic(3, std::nullopt, "Faith", "Faith", 0);
  fx.add_topic(4, 3, "1 Trial of", "Faith > 1 Trial of", 1);
  fx.add_topic(5, 3, "Examples", "Faith > Examples", 1);
  fx.add_topic(6, std::nullopt, "\"Quoted\"", "\"Quoted\"", 0);
  fx.add_topic(7, std::nullopt, "7 Churches", "7 Churches", 0);
  fx.add_topic(8, std::nullopt, "\xC3\x89lan", "\xC3\x89lan", 0);
  fx.add_topic(9, std::nullopt, "Zion", "Zion", 0);
  fx.add_topic(10, 9, "Hill", "Zion > Hill", 1);
  fx.add_topic(11, std::nullopt, "Empty", "Empty", 0);
  // upper() folds ASCII only, so a sharp s stays itself (not "SS") and falls into "#".
  fx.add_topic(12, std::nullopt, "\xC3\x9F" "eta", "\xC3\x9F" "eta", 0);
  // Entry 100 has ordinal 1 and goes in before entry 101 with ordinal 0, and the targets of entry
  // 100 go in reversed too. A query that forgets to order by the ordinal can therefore return
  // Faith's references the wrong way round.
  fx.exec(R"sql(
    INSERT INTO topic_entries VALUES (100, 3, 1, 'Heb 11:1; Rom 10:17');
    INSERT INTO topic_entries VALUES (101, 3, 0, 'Gen 15:6');
    INSERT INTO topic_targets VALUES (100, 1, 'Rom 10:17', 45010017, 45010017);
    INSERT INTO topic_targets VALUES (100, 0, 'Heb 11:1', 58011001, 58011001);
    INSERT INTO topic_targets VALUES (101, 0, 'Gen 15:6', 1015006, 1015006);
    INSERT INTO topic_entries VALUES (102, 5, 0, 'Gen 15:1-6');
    INSERT INTO topic_targets VALUES (102, 0, 'Gen 15:1-6', 1015001, 1015006);
    INSERT INTO topic_targets VALUES (102, 1, 'Gen 15:6', 1015006, 1015006);
    INSERT INTO topic_entries VALUES (103, 10, 0, 'Ps 2:6');
    INSERT INTO topic_targets VALUES (103, 0, 'Ps 2:6', 19002006, 19002006);
  )sql");
}

}  // namespace

TEST(ContentTopics, LettersCountRootsOnlyWithHashFirst) {
  Fixture fx;
  topical_index(fx);
  auto conn = fx.open();
  auto letters = topics::list_topic_letters(conn);
  ASSERT_TRUE(letters.ok()) << letters.error().message();
  // The counts add up to the nine roots. "#" takes the quoted name, 7 Churches, Élan and the sharp
  // s word, so E counts Empty alone. Zion counts although it has no entries of its own, and the
  // child "1 Trial of" adds nothing to "#".
  EXPECT_EQ(*letters, (std::vector<model::TopicLetter>{{"#", 4}, {"A", 2}, {"E", 1}, {"F", 1}, {"Z", 1}}));
  EXPECT_EQ(model::to_json(*letters), R"([{"letter":"#","count":4},{"letter":"A","count":2},{"letter":"E","count":1},{"letter":"F","count":1},{"letter":"Z","count":1}])");
}

TEST(ContentTopics, RootsOfABucket) {
  Fixture fx;
  topical_index(fx);
  auto conn = fx.open();
  const std::vector<TopicHit> a{{1, "Abraham"}, {2, "apostles"}};
  EXPECT_EQ(topics::list_topic_roots(conn, "A").value(), a);
  // The letter is folded before the lookup, so "a" names the same bucket as "A".
  EXPECT_EQ(topics::list_topic_roots(conn, "a").value(), a);
  // Binary path order: the quotation mark before the digit, the digit before É.
  EXPECT_EQ(topics::list_topic_roots(conn, "#").value(),
            (std::vector<TopicHit>{{6, "\"Quoted\""}, {7, "7 Churches"}, {8, "\xC3\x89lan"}, {12, "\xC3\x9F" "eta"}}));
  EXPECT_EQ(topics::list_topic_roots(conn, "F").value(), (std::vector<TopicHit>{{3, "Faith"}}));
  // Two letters, an empty string and letters without roots give an empty list, not an error. Q
  // stays empty because the quoted name is filed by its quotation mark.
  EXPECT_TRUE(topics::list_topic_roots(conn, "ab").value().empty());
  EXPECT_TRUE(topics::list_topic_roots(conn, "").value().empty());
  EXPECT_TRUE(topics::list_topic_roots(conn, "Q").value().empty());
  EXPECT_TRUE(topics::list_topic_roots(conn, "S").value().empty());
  // A quote-bearing letter is only a bound value.
  EXPECT_TRUE(topics::list_topic_roots(conn, "' OR 1=1 --").value().empty());
}

TEST(ContentTopics, TopicWithEntriesTargetsAndChildren) {
  Fixture fx;
  topical_index(fx);
  auto conn = fx.open();
  auto t = topics::get_topic(conn, 3);
  ASSERT_TRUE(t.ok()) << t.error().message();
  EXPECT_EQ(model::to_json(*t),
            R"({"id":3,"path":"Faith","name":"Faith","depth":0,"entries":[)"
            R"({"refText":"Gen 15:6","targets":[{"label":"Gen 15:6","startVerseId":1015006,"endVerseId":1015006}]},)"
            R"({"refText":"Heb 11:1; Rom 10:17","targets":[{"label":"Heb 11:1","startVerseId":58011001,"endVerseId":58011001},)"
            R"({"label":"Rom 10:17","startVerseId":45010017,"endVerseId":45010017}]}],)"
            R"("children":[{"topicId":4,"path":"Faith > 1 Trial of"},{"topicId":5,"path":"Faith > Examples"}]})");
  // A topic that exists but has no entries or children is a success with empty lists, unlike the
  // unknown ids below.
  auto empty = topics::get_topic(conn, 11);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_TRUE(empty->children.empty());
  for (std::int64_t id : {0, 999}) {
    auto missing = topics::get_topic(conn, id);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind(), Error::Kind::NotFound);
    EXPECT_EQ(missing.error().message(), "no such record: topic " + std::to_string(id));
  }
}

TEST(ContentTopics, SectionsOfTheTopicAndItsCitedChildren) {
  Fixture fx;
  topical_index(fx);
  auto conn = fx.open();
  auto faith = topics::list_topic_sections(conn, 3);
  ASSERT_TRUE(faith.ok());
  ASSERT_EQ(faith->size(), 2u);  // the topic, then Examples; "1 Trial of" has no entries
  EXPECT_EQ((*faith)[0].topic_id, 3);
  EXPECT_EQ((*faith)[0].entries.size(), 2u);
  EXPECT_EQ((*faith)[1].topic_id, 5);
  EXPECT_EQ((*faith)[1].path, "Faith > Examples");
  auto zion = topics::list_topic_sections(conn, 9);
  ASSERT_TRUE(zion.ok());
  ASSERT_EQ(zion->size(), 1u);  // Zion itself has no entries
  EXPECT_EQ(model::to_json((*zion)[0]),
            R"({"topicId":10,"path":"Zion > Hill","entries":[{"refText":"Ps 2:6","targets":[{"label":"Ps 2:6","startVerseId":19002006,"endVerseId":19002006}]}]})");
  // Topic 11 exists, so having nothing to list is a success; the unknown id 404 is an error.
  EXPECT_TRUE(topics::list_topic_sections(conn, 11).value().empty());
  auto missing = topics::list_topic_sections(conn, 404);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "no such record: topic 404");
}

// Faith's target starts and ends at 1015006, so it is found only when both ends count as inside
// the range.
TEST(ContentTopics, TopicsCitingAVerseOnceEachWithInclusiveEnds) {
  Fixture fx;
  topical_index(fx);
  auto conn = fx.open();
  // Gen 15:6 is cited twice by Examples and once by Faith.
  EXPECT_EQ(topics::get_topics_for_verse(conn, 1015006).value(),
            (std::vector<TopicHit>{{3, "Faith"}, {5, "Faith > Examples"}}));
  // The first verse of the range 1015001 to 1015006 matches Examples; 1015007, one past its end,
  // matches nothing.
  EXPECT_EQ(topics::get_topics_for_verse(conn, 1015001).value(), (std::vector<TopicHit>{{5, "Faith > Examples"}}));
  EXPECT_TRUE(topics::get_topics_for_verse(conn, 1015007).value().empty());
}

TEST(ContentTopics, StrictReads) {
  Fixture fx;
  topical_index(fx);
  // Entry 103 belongs to topic 10, whose parent is 9. Its NULL label makes the read of topic 10
  // fail, and the section list of topic 9 fails as a whole instead of leaving the bad entry out.
  fx.run("UPDATE topic_targets SET label = NULL WHERE entry_id = 103");
  auto conn = fx.open();
  auto r = topics::get_topic(conn, 10);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
  EXPECT_FALSE(topics::list_topic_sections(conn, 9).ok());
}
