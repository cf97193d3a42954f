// Checks on the real content database, when it has been built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "content/chapters.hpp"
#include "content/meta.hpp"
#include "content/open.hpp"
#include "content/topics.hpp"
#include "ostrane/content_digest.hpp"
#include "search/quick.hpp"
#include "search/verses.hpp"
#include "verify/verify.hpp"

using namespace ostrane;

namespace {

class RealContent : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(OSTRANE_CONTENT_DB)) GTEST_SKIP() << "no content database at " << OSTRANE_CONTENT_DB;
    auto c = content::open::open(OSTRANE_CONTENT_DB);
    ASSERT_TRUE(c.ok()) << c.error().message();
    conn = std::move(c).value();
  }
  db::Connection conn;
};

}  // namespace

TEST_F(RealContent, EveryChapterReadsWhole) {
  std::size_t chapters = 0;
  for (const auto& book : canon::BOOKS) {
    for (std::uint16_t ch = 1; ch <= book.chapter_count(); ++ch) {
      auto r = content::chapters::get_chapter(conn, book.number, ch);
      ASSERT_TRUE(r.ok()) << book.name << " " << ch << ": " << r.error().message();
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
  EXPECT_EQ(digest->hex, meta->verses_sha256);
  auto outcome = verify::verify(conn, OSTRANE_CONTENT_DB, digest->hex);
  EXPECT_TRUE(std::holds_alternative<verify::VerifiedContent>(outcome));
}

TEST_F(RealContent, PassesTheCheckWithThePinnedDigestThenHitsTheCache) {
  const auto dir = std::filesystem::temp_directory_path() / ("ostrane-real-" + std::to_string(::getpid()));
  const auto cache = dir / "content-verified.json";
  auto first = verify::verify_once_per_install(cache, OSTRANE_CONTENT_DB, kExpectedVersesSha256);
  ASSERT_TRUE(std::holds_alternative<verify::VerifiedContent>(first))
      << static_cast<int>(std::get<verify::Unverified>(first).kind) << " " << std::get<verify::Unverified>(first).first;
  EXPECT_EQ(std::get<verify::VerifiedContent>(first).sha(), kExpectedVersesSha256);
  ASSERT_TRUE(verify::read_cache(cache).has_value());
  auto again = verify::verify_once_per_install(cache, OSTRANE_CONTENT_DB, kExpectedVersesSha256);
  EXPECT_TRUE(std::holds_alternative<verify::VerifiedContent>(again));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST_F(RealContent, SearchesGiveSensibleResults) {
  namespace verses = search::verses;
  auto love = verses::search_page(conn, "love", 43, verses::SearchOrder::Canonical, false, 0, 50);
  ASSERT_TRUE(love.ok()) << love.error().message();
  EXPECT_GT(love->total, 300u);
  bool john_3_16 = false;
  for (const auto& h : love->hits) {
    EXPECT_EQ(h.verse_id / 1000000, 43);
    EXPECT_FALSE(h.ranges.empty());
    if (h.verse_id == 43003016) john_3_16 = true;
  }
  EXPECT_TRUE(john_3_16);
  auto ranked = verses::search_page(conn, "love", std::nullopt, verses::SearchOrder::Relevance, false, 0, 50);
  ASSERT_TRUE(ranked.ok());
  EXPECT_EQ(ranked->total, love->total);
  EXPECT_EQ(ranked->hits.size(), 50u);
  auto t = verses::search_page(conn, "t", std::nullopt, verses::SearchOrder::Canonical, false, 0, 50);
  ASSERT_TRUE(t.ok()) << t.error().message();
  EXPECT_GT(t->total, 20000u);

  auto jn = search::quick::quick_search(conn, "Jn 3:16", {});
  ASSERT_TRUE(jn.ok()) << jn.error().message();
  ASSERT_TRUE(jn->reference.has_value());
  EXPECT_EQ(jn->reference->kind, refs::JumpResult::Kind::Exact);
  EXPECT_EQ(jn->reference->range, (VerseRange{43003016, 43003016}));

  auto faith = search::quick::quick_search(conn, "faith", {});
  ASSERT_TRUE(faith.ok()) << faith.error().message();
  ASSERT_FALSE(faith->topics.empty());
  EXPECT_EQ(faith->topics[0].path, "Faith");
  EXPECT_EQ(faith->verses.size(), 20u);
  EXPECT_GT(faith->verse_total, 200u);

  auto psalm = verses::get_passage(conn, VerseRange::whole_chapter(19, 119).value());
  ASSERT_TRUE(psalm.ok()) << psalm.error().message();
  EXPECT_EQ(psalm->verses.size(), 176u);
}

TEST_F(RealContent, TopicalIndex) {
  auto letters = content::topics::list_topic_letters(conn);
  ASSERT_TRUE(letters.ok()) << letters.error().message();
  EXPECT_GE(letters->size(), 20u);
  auto cited = content::topics::get_topics_for_verse(conn, 43003016);
  ASSERT_TRUE(cited.ok());
  EXPECT_FALSE(cited->empty());
  auto roots = content::topics::list_topic_roots(conn, "f");
  ASSERT_TRUE(roots.ok());
  ASSERT_FALSE(roots->empty());
  auto topic = content::topics::get_topic(conn, (*roots)[0].topic_id);
  ASSERT_TRUE(topic.ok()) << topic.error().message();
  EXPECT_TRUE(content::topics::list_topic_sections(conn, (*roots)[0].topic_id).ok());
}
