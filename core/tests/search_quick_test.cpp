/*
 * Checks the quick search, which answers one typed query with a reference or suggestion, books,
 * topics and verses, and returns the caller's notes alongside. The tests fill a Fixture, open a
 * connection on it and call topic_hits for the topic ranking alone or quick_search for the
 * combined result. Errors from a part must reach the caller, not shrink into an empty list.
 */
#include <gtest/gtest.h>

#include "content_fixture.hpp"
#include "search/quick.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
namespace quick = ostrane::search::quick;
using model::TopicHit;

namespace {

// The topics are added out of rank order, with Faithfulness before Faith, so a search that
// returned them as stored would fail. Works, Love and the Genesis verse don't contain the word and
// show that non-matches stay out.
void index(Fixture& fx) {
  fx.add_verse(1001001, "In the beginning God created the heavens and the earth.");
  fx.add_verse(58011001, "Now faith is the assurance of what we hope for.");
  fx.add_verse(58011006, "And without faith it is impossible to please God.");
  fx.add_topic(1, std::nullopt, "Works", "Works", 0);
  fx.add_topic(2, std::nullopt, "Faithfulness", "Faithfulness", 0);
  fx.add_topic(3, std::nullopt, "Faith", "Faith", 0);
  fx.add_topic(4, 3, "Examples", "Faith > Examples", 1);
  fx.add_topic(5, std::nullopt, "Abraham", "Abraham > faith of", 1);
  fx.add_topic(6, std::nullopt, "Love", "Love", 0);
}

// The second note has the lower verse id, so any sorting by verse would show up in the
// comparisons.
std::vector<model::NoteHit> some_notes() {
  return {model::NoteHit{"n1", 43003016, "so loved", 3, 8}, model::NoteHit{"n2", 1001001, "x", 0, 1}};
}

}  // namespace

// Blanks and case in the query are ignored. The path that equals the query comes first, then the
// paths that begin with it, and last the one that has the word further in. The cut to 2 keeps the
// best ranked, and "***" holds nothing to search for, which is an empty list and not an error.
TEST(QuickTopics, WholePathThenPrefixThenOthers) {
  Fixture fx;
  index(fx);
  auto conn = fx.open();
  auto hits = quick::topic_hits(conn, "  FAITH ", 8);
  ASSERT_TRUE(hits.ok()) << hits.error().message();
  EXPECT_EQ(*hits, (std::vector<TopicHit>{{3, "Faith"}, {4, "Faith > Examples"}, {2, "Faithfulness"},
                                          {5, "Abraham > faith of"}}));
  EXPECT_EQ(quick::topic_hits(conn, "faith", 2).value(), (std::vector<TopicHit>{{3, "Faith"}, {4, "Faith > Examples"}}));
  EXPECT_TRUE(quick::topic_hits(conn, "***", 8).value().empty());
}

TEST(QuickTopics, NeverMoreThanTheLimit) {
  Fixture fx;
  // Numbering from 100 keeps the text order equal to the numeric order; counting from 1 would put
  // "Grace 10" before "Grace 2". Twelve topics match, and the limit leaves eight.
  for (int i = 0; i < 12; ++i) fx.add_topic(i + 1, std::nullopt, "Grace", "Grace " + std::to_string(100 + i), 0);
  auto conn = fx.open();
  auto hits = quick::topic_hits(conn, "grace", quick::TOPIC_LIMIT);
  ASSERT_TRUE(hits.ok());
  ASSERT_EQ(hits->size(), 8u);
  EXPECT_EQ((*hits)[0].path, "Grace 100");
}

// A blank query succeeds with each part present but empty: null for the single values, [] for the
// lists and 0 for the total. The notes come through unchanged and in the order given.
TEST(QuickSearch, EmptyInputKeepsOnlyTheNotes) {
  Fixture fx(false);  // nothing may be read
  auto conn = fx.open();
  for (const char* q : {"", "   "}) {
    auto r = quick::quick_search(conn, q, some_notes());
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(model::to_json(*r),
              R"({"reference":null,"suggestion":null,"books":[],"topics":[],"verses":[],"verseTotal":0,"notes":[)"
              R"({"noteId":"n1","verseId":43003016,"excerpt":"so loved","matchStart":3,"matchEnd":8},)"
              R"({"noteId":"n2","verseId":1001001,"excerpt":"x","matchStart":0,"matchEnd":1}]})");
  }
}

TEST(QuickSearch, ComposesEveryPart) {
  Fixture fx;
  index(fx);
  auto conn = fx.open();
  // "faith" names no book, so reference and books stay empty while topics and verses are filled.
  auto faith = quick::quick_search(conn, "faith", {});
  ASSERT_TRUE(faith.ok()) << faith.error().message();
  EXPECT_FALSE(faith->reference.has_value());
  EXPECT_EQ(faith->verse_total, 2u);
  ASSERT_EQ(faith->verses.size(), 2u);
  EXPECT_EQ(faith->verses[0].verse_id, 58011001);
  ASSERT_FALSE(faith->topics.empty());
  EXPECT_EQ(faith->topics[0].path, "Faith");
  EXPECT_TRUE(faith->books.empty());
  EXPECT_TRUE(faith->notes.empty());

  // A bare book name serves twice: as an exact reference to its first chapter, and as a book hit
  // with the same target.
  auto gen = quick::quick_search(conn, "gen", some_notes());
  ASSERT_TRUE(gen.ok());
  ASSERT_TRUE(gen->reference.has_value());
  EXPECT_EQ(gen->reference->kind, refs::JumpResult::Kind::Exact);
  EXPECT_EQ(gen->reference->range, (VerseRange{1001001, 1001031}));
  EXPECT_FALSE(gen->suggestion.has_value());
  ASSERT_EQ(gen->books.size(), 1u);
  EXPECT_EQ(model::to_json(gen->books[0]),
            R"({"number":1,"name":"Genesis","refName":"Genesis","abbrev":"Gen","target":{"start":1001001,"end":1001031}})");
  EXPECT_EQ(gen->notes, some_notes());

  // The reference keeps all nine candidates, but the book list is cut to eight, which drops the
  // last one in canon order.
  auto j = quick::quick_search(conn, "j", {});
  ASSERT_TRUE(j.ok());
  ASSERT_TRUE(j->reference.has_value());
  EXPECT_EQ(j->reference->kind, refs::JumpResult::Kind::Ambiguous);
  EXPECT_EQ(j->reference->candidates.size(), 9u);
  ASSERT_EQ(j->books.size(), 8u);
  EXPECT_EQ(j->books.front().name, "Joshua");
  EXPECT_EQ(j->books.back().name, "James");  // Jude left out

  // The suggestion is filled when no reference was found, and it carries the corrected text along
  // with the range.
  auto typo = quick::quick_search(conn, "Revelaton 3", {});
  ASSERT_TRUE(typo.ok());
  EXPECT_FALSE(typo->reference.has_value());
  ASSERT_TRUE(typo->suggestion.has_value());
  EXPECT_EQ(model::to_json(*typo->suggestion), R"({"reference":"Revelation 3","range":{"start":66003001,"end":66003022}})");
  EXPECT_TRUE(typo->books.empty());

  // Once a chapter and verse are typed, the book list stays empty even though "john" is a book
  // name.
  auto jn = quick::quick_search(conn, "john 3:16", {});
  ASSERT_TRUE(jn.ok());
  ASSERT_TRUE(jn->reference.has_value());
  EXPECT_EQ(jn->reference->range, (VerseRange{43003016, 43003016}));
  EXPECT_TRUE(jn->books.empty());
}

// The error replaces the whole result, so not even the notes come back. topic_hits gives the same
// error when called alone.
TEST(QuickSearch, TooManyTermsFailsTheWholeSearch) {
  Fixture fx;
  index(fx);
  auto conn = fx.open();
  std::string q;
  // Builds 33 different words, w0 to w32, so merging repeated terms couldn't lower the count.
  for (int i = 0; i < 33; ++i) q += "w" + std::to_string(i) + " ";
  auto r = quick::quick_search(conn, q, some_notes());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::TooManyTerms);
  auto t = quick::topic_hits(conn, q, 8);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().kind(), Error::Kind::TooManyTerms);
}
