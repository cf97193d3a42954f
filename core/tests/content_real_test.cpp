// Checks on the real content database, when it has been built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "content/chapters.hpp"
#include "content/meta.hpp"
#include "content/open.hpp"
#include "content/topics.hpp"
#include "ostrane/content_digest.hpp"
#include "search/quick.hpp"
#include "search/verses.hpp"
#include "store_fixture.hpp"
#include "user/words.hpp"
#include "verify/verify.hpp"

using namespace ostrane;

namespace {

// Opens the built content database for each test. gtest does not run a test's body when SetUp
// skips or fails fatally, so the tests can use conn without checking it.
class RealContent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(OSTRANE_CONTENT_DB)) {
      // Where the build makes the database its absence is a fault, not a reason to skip.
      const char* built = std::getenv("OSTRANE_CONTENT_BUILT");
      // Just the exact value 1 turns the absence into a failure. The null check comes first
      // because a string_view cannot be made from a null pointer. FAIL returns from SetUp, so the
      // skip below is not reached.
      if (built != nullptr && std::string_view(built) == "1") FAIL() << "no content database at " << OSTRANE_CONTENT_DB;
      GTEST_SKIP() << "no content database at " << OSTRANE_CONTENT_DB;
    }
    auto c = content::open::open(OSTRANE_CONTENT_DB);
    ASSERT_TRUE(c.ok()) << c.error().message();
    conn = std::move(c).value();
  }
  // gtest makes a new fixture object for each test, so the connection is not shared between tests.
  db::Connection conn;
};

}  // namespace

// Walks the canon table instead of the database, so a chapter absent from the database fails here
// by name.
TEST_F(RealContent, EveryChapterReadsWhole) {
  std::size_t chapters = 0;
  for (const auto& book : canon::BOOKS) {
    for (std::uint16_t ch = 1; ch <= book.chapter_count(); ++ch) {
      auto r = content::chapters::get_chapter(conn, book.number, ch);
      ASSERT_TRUE(r.ok()) << book.name << " " << ch << ": " << r.error().message();
      // Two separate checks: r.ok() says that the database could be read, and is_ok() that the
      // chapter read from it is acceptable, with reason telling why not.
      ASSERT_TRUE(r->is_ok()) << r->reason;
      ASSERT_FALSE(r->chapter.blocks.empty());
      ++chapters;
    }
  }
  EXPECT_EQ(chapters, 1189u);
  auto books = content::chapters::get_books(conn);
  ASSERT_TRUE(books.ok()) << books.error().message();
  EXPECT_EQ(books->size(), 66u);
  auto matt17 = content::chapters::get_chapter(conn, 40, 17);
  // The result is used without a check because the loop above has already read this chapter.
  // Matthew 17:21 must be the one omitted verse listed.
  EXPECT_EQ(matt17->chapter.omitted, std::vector<std::uint16_t>{21});
}

TEST_F(RealContent, MetadataCreditsAndDigest) {
  auto meta = content::meta::read_content_meta(conn);
  ASSERT_TRUE(meta.ok()) << meta.error().message();
  EXPECT_EQ(meta->verse_count, 31102u);
  auto credits = content::meta::read_credits(conn);
  ASSERT_TRUE(credits.ok()) << credits.error().message();
  EXPECT_FALSE(credits->scripture_text.empty());
  auto digest = verify::verses_sha256(conn);
  ASSERT_TRUE(digest.ok());
  EXPECT_EQ(digest->rows, 31102u);
  // The digest computed from the rows must equal the one stored beside them, which ties the verses
  // to their metadata.
  EXPECT_EQ(digest->hex, meta->verses_sha256);
  // The expected digest passed in is the one just computed, so this tests the verify step itself.
  // The next test compares with the pinned digest.
  auto outcome = verify::verify(conn, OSTRANE_CONTENT_DB, digest->hex);
  EXPECT_TRUE(std::holds_alternative<verify::VerifiedContent>(outcome));
}

TEST_F(RealContent, PassesTheCheckWithThePinnedDigestThenHitsTheCache) {
  // The process id keeps test runs going on at the same time out of each other's cache.
  const auto dir = std::filesystem::temp_directory_path() / ("ostrane-real-" + std::to_string(::getpid()));
  const auto cache = dir / "content-verified.json";
  auto first = verify::verify_once_per_install(cache, OSTRANE_CONTENT_DB, kExpectedVersesSha256);
  // The text after the assertion is evaluated only when it fails, so std::get<Unverified> is not
  // reached on a variant that holds VerifiedContent.
  ASSERT_TRUE(std::holds_alternative<verify::VerifiedContent>(first))
      << static_cast<int>(std::get<verify::Unverified>(first).kind) << " " << std::get<verify::Unverified>(first).first;
  EXPECT_EQ(std::get<verify::VerifiedContent>(first).sha(), kExpectedVersesSha256);
  // The first call must have left a readable cache file, in a folder the test itself did not
  // create. The second call then starts with that file in place and must reach the same outcome.
  ASSERT_TRUE(verify::read_cache(cache).has_value());
  auto again = verify::verify_once_per_install(cache, OSTRANE_CONTENT_DB, kExpectedVersesSha256);
  EXPECT_TRUE(std::holds_alternative<verify::VerifiedContent>(again));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(RealContent, SearchesGiveSensibleResults) {
  namespace verses = search::verses;
  // Asks for the first 50 hits in book 43, in canonical order.
  auto love = verses::search_page(conn, "love", 43, verses::SearchOrder::Canonical, false, 0, 50);
  ASSERT_TRUE(love.ok()) << love.error().message();
  EXPECT_GT(love->total, 300u);
  bool john_3_16 = false;
  for (const auto& h : love->hits) {
    // Integer division leaves the book number: 43003016 / 1000000 = 43.
    EXPECT_EQ(h.verse_id / 1000000, 43);
    EXPECT_FALSE(h.ranges.empty());
    if (h.verse_id == 43003016) john_3_16 = true;
  }
  EXPECT_TRUE(john_3_16);
  auto ranked = verses::search_page(conn, "love", std::nullopt, verses::SearchOrder::Relevance, false, 0, 50);
  ASSERT_TRUE(ranked.ok());
  // One search was limited to book 43 and the other was not, yet the totals must agree: the total
  // counts matches in all books, while the hits keep to the chosen book.
  EXPECT_EQ(ranked->total, love->total);
  EXPECT_EQ(ranked->hits.size(), 50u);
  auto t = verses::search_page(conn, "t", std::nullopt, verses::SearchOrder::Canonical, false, 0, 50);
  ASSERT_TRUE(t.ok()) << t.error().message();
  // More than 20000 of the 31102 verses cannot contain "t" as a word of its own, so a one-letter
  // query has to match parts of words.
  EXPECT_GT(t->total, 20000u);

  auto jn = search::quick::quick_search(conn, "Jn 3:16", {});
  ASSERT_TRUE(jn.ok()) << jn.error().message();
  ASSERT_TRUE(jn->reference.has_value());
  EXPECT_EQ(jn->reference->kind, refs::JumpResult::Kind::Exact);
  // A single verse is a range whose start and end are the same id.
  EXPECT_EQ(jn->reference->range, (VerseRange{43003016, 43003016}));

  auto faith = search::quick::quick_search(conn, "faith", {});
  ASSERT_TRUE(faith.ok()) << faith.error().message();
  ASSERT_FALSE(faith->topics.empty());
  // The topic whose path is exactly the query must come first, ahead of longer paths that contain
  // it.
  EXPECT_EQ(faith->topics[0].path, "Faith");
  // The verse list is cut at 20 under the default options, while verse_total goes on counting past
  // it.
  EXPECT_EQ(faith->verses.size(), 20u);
  EXPECT_GT(faith->verse_total, 200u);

  // Psalm 119 has 176 verses, more than a search page of 50, so this also shows that a passage is
  // returned whole.
  auto psalm = verses::get_passage(conn, VerseRange::whole_chapter(19, 119).value());
  ASSERT_TRUE(psalm.ok()) << psalm.error().message();
  EXPECT_EQ(psalm->verses.size(), 176u);
}

TEST_F(RealContent, TopicalIndex) {
  namespace topics = content::topics;
  // Compares paths byte by byte, which is the order the lists below must be in.
  auto by_path = [](const model::TopicHit& a, const model::TopicHit& b) { return a.path < b.path; };

  // The letter buckets: "#" first then A to Z, each counting exactly the roots listed under it,
  // the same whichever case the letter is asked in.
  auto letters = topics::list_topic_letters(conn);
  ASSERT_TRUE(letters.ok()) << letters.error().message();
  ASSERT_GE(letters->size(), 20u);
  std::uint32_t roots_total = 0;
  for (std::size_t i = 0; i < letters->size(); ++i) {
    const auto& l = (*letters)[i];
    // Must hold before letter[0] is read below.
    ASSERT_EQ(l.letter.size(), 1u);
    EXPECT_TRUE(l.letter == "#" || (l.letter[0] >= 'A' && l.letter[0] <= 'Z')) << l.letter;
    if (i > 0) {
      // In ASCII # (35) comes before A (65), so one strictly rising comparison covers the # bucket
      // coming first, the letters being in order and no letter appearing twice.
      EXPECT_LT((*letters)[i - 1].letter, l.letter);
    }
    auto roots = topics::list_topic_roots(conn, l.letter);
    ASSERT_TRUE(roots.ok()) << roots.error().message();
    EXPECT_EQ(roots->size(), l.count) << l.letter;
    EXPECT_TRUE(std::is_sorted(roots->begin(), roots->end(), by_path)) << l.letter;
    // The # bucket is left out because its roots do not begin with # and it has no lower case.
    if (l.letter != "#") {
      for (const auto& r : *roots) EXPECT_EQ(r.path[0], l.letter[0]) << r.path;
      // Shifts the letter to lower case: 'F' - 'A' + 'a' gives 'f'.
      auto lower = topics::list_topic_roots(conn, std::string(1, static_cast<char>(l.letter[0] - 'A' + 'a')));
      ASSERT_TRUE(lower.ok());
      EXPECT_EQ(*lower, *roots) << l.letter;
    }
    roots_total += l.count;
  }
  EXPECT_EQ(roots_total, 5322u);  // every root topic of the index, each in one bucket
  // A request that is not exactly one character gives an empty list, not an error.
  EXPECT_TRUE(topics::list_topic_roots(conn, "fa")->empty());
  EXPECT_TRUE(topics::list_topic_roots(conn, "")->empty());

  // A root opened: its own id, path and name, its sub-topics in path order, and its sections
  // (itself first, then children) only where entries exist.
  auto f = topics::list_topic_roots(conn, "f");
  ASSERT_TRUE(f.ok());
  // The topic is found by its path, so the test does not depend on the id it has in the database.
  const auto faith = std::find_if(f->begin(), f->end(), [](const model::TopicHit& h) { return h.path == "Faith"; });
  ASSERT_NE(faith, f->end());
  auto topic = topics::get_topic(conn, faith->topic_id);
  ASSERT_TRUE(topic.ok()) << topic.error().message();
  EXPECT_EQ(topic->id, faith->topic_id);
  EXPECT_EQ(topic->path, "Faith");
  EXPECT_EQ(topic->name, "Faith");
  EXPECT_EQ(topic->depth, 0u);
  ASSERT_FALSE(topic->children.empty());
  EXPECT_TRUE(std::is_sorted(topic->children.begin(), topic->children.end(), by_path));
  // A child's path is its parent's path, the separator with a space on both sides, then its own
  // name. rfind at position 0 works as a starts-with test.
  for (const auto& c : topic->children) EXPECT_EQ(c.path.rfind("Faith \u203a ", 0), 0u) << c.path;
  auto sections = topics::list_topic_sections(conn, faith->topic_id);
  ASSERT_TRUE(sections.ok()) << sections.error().message();
  ASSERT_FALSE(sections->empty());
  // Lists the topic itself and then its children, which is the order the sections must follow.
  std::vector<model::TopicHit> candidates{{topic->id, topic->path}};
  candidates.insert(candidates.end(), topic->children.begin(), topic->children.end());
  // Moves forward through candidates and does not go back. Topics without entries are passed over,
  // and the step past each match means a repeated or out-of-order section runs off the end and
  // fails.
  std::size_t next = 0;
  for (const auto& sec : *sections) {
    EXPECT_FALSE(sec.entries.empty()) << sec.path;
    while (next < candidates.size() && candidates[next].topic_id != sec.topic_id) ++next;
    ASSERT_LT(next, candidates.size()) << sec.path << " is not the topic or a child, in order";
    EXPECT_EQ(sec.path, candidates[next].path);
    ++next;
  }
  auto none = topics::get_topic(conn, -1);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message(), "no such record: topic -1");

  // The topics citing John 3:16: in path order, each once, and each holding a target over it.
  auto cited = topics::get_topics_for_verse(conn, 43003016);
  ASSERT_TRUE(cited.ok()) << cited.error().message();
  ASSERT_GE(cited->size(), 10u);
  EXPECT_TRUE(std::is_sorted(cited->begin(), cited->end(), by_path));
  // A sub-topic must be found too, so the lookup is not limited to roots.
  const bool faith_in_christ =
      std::any_of(cited->begin(), cited->end(), [](const model::TopicHit& h) { return h.path == "Faith \u203a IN CHRIST"; });
  EXPECT_TRUE(faith_in_christ);
  for (std::size_t i = 0; i < cited->size(); ++i) {
    const auto& hit = (*cited)[i];
    // Compares ids with those of the earlier hits, since the sort check on paths would let a
    // repeated topic through.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE((*cited)[j].topic_id, hit.topic_id) << hit.path;
    auto t = topics::get_topic(conn, hit.topic_id);
    ASSERT_TRUE(t.ok()) << t.error().message();
    // Looks at the topic's own entries, not those of its children. Both ends of a target are
    // inclusive, so 43003014 to 43003018 would cover 43003016, as would the single verse.
    bool covers = false;
    for (const auto& e : t->entries)
      for (const auto& target : e.targets)
        covers = covers || (target.start_verse_id <= 43003016 && target.end_verse_id >= 43003016);
    EXPECT_TRUE(covers) << hit.path;
  }
}

namespace {

// Returns the stored text of one verse, or an empty string when the query fails or there is no
// such row. The caller compares the result with the full expected text, so an empty string fails
// there.
std::string verse_text(db::Connection& conn, VerseId id) {
  auto st = conn.prepare("SELECT text FROM verses WHERE id = ?1");
  EXPECT_TRUE(st.ok());
  if (!st.ok() || !st->bind_int(1, id).ok()) return "";
  auto row = st->step();
  // A step can succeed and still give false, which means no row was found.
  if (!row.ok() || !*row) return "";
  auto text = st->column_text(0);
  return text.ok() ? *text : "";
}

}  // namespace

TEST_F(RealContent, SearchFindsTheDivineNameInAnyCase) {
  namespace verses = search::verses;
  auto lower = verses::search_page(conn, "lord", 1, verses::SearchOrder::Canonical, false, 0, 50);
  ASSERT_TRUE(lower.ok()) << lower.error().message();
  EXPECT_GT(lower->total, 150u);
  ASSERT_FALSE(lower->hits.empty());
  const model::VerseHit& first = lower->hits.front();
  // Canonical order puts the lowest id first, so Genesis 2:4 must be the first verse of the book
  // that matches.
  EXPECT_EQ(first.verse_id, 1002004);
  ASSERT_EQ(first.ranges.size(), 1u);
  // The offsets are applied to the verse text, so the slice has the capitals of the print, not the
  // case of the query.
  EXPECT_EQ(user::words::slice(first.text, first.ranges[0].start_offset, first.ranges[0].end_offset), "LORD");
  auto upper = verses::search_page(conn, "LORD", 1, verses::SearchOrder::Canonical, false, 0, 50);
  ASSERT_TRUE(upper.ok()) << upper.error().message();
  // Case in the query must not change what matches, so both spellings give the same total.
  EXPECT_EQ(upper->total, lower->total);
}

// Annotations made on the earlier text, where Genesis printed the divine name "Lord", keep their
// words once the store meets this content.
TEST_F(RealContent, HighlightsMadeWhenGenesisReadLordStayOnTheirWords) {
  const VerseId gen_2_4 = 1002004;
  // The earlier wording has to be written out, as the database holds just the present one. The two
  // differ only in the case of one word, so the length and all offsets stay the same while the
  // verse's hash changes.
  const std::string before =
      "This is the account of the heavens and the earth when they were created, in the day that the Lord God made them. "
      "God made them.";
  const std::string now = verse_text(conn, gen_2_4);
  // Confirms the present wording first; the cases below mean nothing if the content says something
  // else.
  ASSERT_EQ(now,
            "This is the account of the heavens and the earth when they were created, in the day that the LORD God made them. "
            "God made them.");
  struct Case {
    const char* selected;  // words of the earlier text; none: the whole verse
    const char* words_now;
  };
  // Covers a highlight without a span, a span away from the change, a span containing the changed
  // word, and a span that is nothing but the changed word. In the last, the selected letters no
  // longer occur in the verse as they were.
  const Case cases[] = {
      {nullptr, nullptr},
      {"the heavens and the earth", "the heavens and the earth"},
      {"the Lord God made them.", "the LORD God made them."},
      {"Lord", "LORD"},
  };
  for (const Case& c : cases) {
    const std::string what = c.selected ? c.selected : "the whole verse";
    // A new folder for each case gives each its own store, so the counts below refer to one
    // highlight.
    store_test::TempDir dir;
    store_test::TestClock clock;
    store_test::MapVerses old_text, new_text;
    old_text.set(gen_2_4, before);
    new_text.set(gen_2_4, now);
    model::SetHighlightArgs args;
    args.start_verse_id = args.end_verse_id = gen_2_4;
    args.color = "amber";
    if (c.selected) {
      // find gives a byte offset, which equals the character offset because the verse is plain
      // ASCII. "Lord" starts at 93 and is four long, so its end offset, which is exclusive, is 97.
      args.start_offset = static_cast<std::uint32_t>(before.find(c.selected));
      args.end_offset = *args.start_offset + static_cast<std::uint32_t>(std::string_view(c.selected).size());
    }
    {
      // The store is opened under the earlier content's digest, and the block closes it before the
      // same file is opened again below.
      auto store = store_test::open_store(dir.file("annotations.sqlite"), clock, store_test::CONTENT_V1);
      ASSERT_TRUE(store);
      ASSERT_TRUE(store->reanchor_if_content_changed(old_text).ok());
      ASSERT_TRUE(store->set_highlight(args, old_text).ok()) << what;
    }
    // Opening the same file with a different digest is what makes the store see that the content
    // has changed.
    auto store = store_test::open_store(dir.file("annotations.sqlite"), clock, std::string(kExpectedVersesSha256));
    ASSERT_TRUE(store);
    auto pass = store->reanchor_if_content_changed(new_text);
    ASSERT_TRUE(pass.ok()) << pass.error().message();
    // The single highlight must be counted in the first field, with nothing in the second.
    EXPECT_EQ(*pass, (user::ReanchorCounts{1, 0})) << what;
    auto listed = store->list_highlights(gen_2_4, gen_2_4);
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1u);
    const model::Highlight& h = listed->front();
    EXPECT_FALSE(h.stale) << what;
    // The anchor must now carry the hash of the present text, not the one it was made with.
    EXPECT_EQ(h.anchor.content_sha256, user::anchors::verse_sha256(now)) << what;
    // A highlight of the whole verse must still have no span after the pass; the others must
    // select the matching words of the present text.
    if (c.words_now) {
      ASSERT_TRUE(h.anchor.span.has_value()) << what;
      EXPECT_EQ(user::words::slice(now, h.anchor.span->start_offset, h.anchor.span->end_offset), c.words_now);
    } else {
      EXPECT_EQ(h.anchor.span, std::nullopt);
    }
  }
}
