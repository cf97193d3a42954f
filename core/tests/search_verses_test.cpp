/*
 * Checks verse search end to end: how typed text becomes an FTS5 expression, how marked-up results
 * become character spans, and how pages, totals, quick hits and whole passages are read. The query
 * tests need no database; the page tests fill a small fixture first and then open a connection on
 * it. Typed text passes through term splitting and quoting before it reaches FTS5, and the marked
 * text that comes back is compared with the stored verse to yield ranges. Errors are checked by
 * kind or exact message, so a change of wording in the library shows up here.
 */
#include <gtest/gtest.h>

#include "content_fixture.hpp"
#include "refs/format.hpp"
#include "search/verses.hpp"

using namespace ostrane;
using ostrane::testing_content::Fixture;
namespace verses = ostrane::search::verses;
using verses::SearchOrder;

namespace {

// Folds the three outcomes into one string so that a table of cases can compare them: an
// expression, success with nothing to search for, or a failure. The failure is recorded before the
// placeholder is returned, so the remaining cases still run.
std::string query(std::string_view input, bool whole_words = false) {
  auto r = verses::fts_query(input, whole_words);
  EXPECT_TRUE(r.ok()) << input;
  if (!r.ok()) return "<error>";
  return r->value_or("<none>");
}

// Verse ids pack book, chapter and verse as book * 1000000 + chapter * 1000 + verse, so 43003016
// is John 3:16. The expected ids, counts and offsets in the page tests depend on these exact
// texts; a changed word or comma here moves them.
void small_bible(Fixture& fx) {
  fx.add_verse(1001001, "In the beginning God created the heavens and the earth.");
  fx.add_verse(1001002, "Now the earth was formless and void.");
  fx.add_verse(1001003, "And God said, \xE2\x80\x9CLet there be light,\xE2\x80\x9D and there was light.");
  fx.add_verse(19023001, "The LORD is my shepherd; I shall not want.");
  fx.add_verse(43003016, "For God so loved the world that He gave His one and only Son.");
  fx.add_verse(43003017, "For God did not send His Son into the world to condemn the world.");
  fx.add_verse(62004008, "Whoever does not love does not know God, because God is love.");
  // Two verses with identical text get equal ranks, which leaves the verse id to settle their
  // order under Relevance.
  fx.add_verse(62004009, "Twin words here.");
  fx.add_verse(62004010, "Twin words here.");
}

// The order comes before the book here, while search_page takes the book first. On failure the
// test is marked failed and an empty page comes back, so callers that index into hits should check
// the size first.
model::SearchPage page(db::Connection& conn, std::string_view q, SearchOrder order = SearchOrder::Canonical,
                       std::optional<std::uint8_t> book = std::nullopt, std::uint32_t offset = 0,
                       std::uint32_t limit = 50, bool whole = false) {
  auto r = verses::search_page(conn, q, book, order, whole, offset, limit);
  EXPECT_TRUE(r.ok()) << q << ": " << (r.ok() ? "" : r.error().message());
  return r.ok() ? std::move(r).value() : model::SearchPage{};
}

std::vector<VerseId> ids(const model::SearchPage& p) {
  std::vector<VerseId> out;
  for (const auto& h : p.hits) out.push_back(h.verse_id);
  return out;
}

}  // namespace

TEST(SearchQuery, TranslatesTermsUnderFixedRules) {
  struct Case {
    std::string input;
    bool whole;
    std::string expression;
  };
  // Outside quotes a term is lower-cased, quoted and made a prefix with a star, unless whole words
  // are asked for. A star typed at the end wins over whole words, and a quoted phrase never
  // becomes a prefix. A term with no letter or digit is dropped, and if none is left there is no
  // expression at all.
  const Case cases[] = {
      {"", false, "<none>"},
      {" \t\n\xE3\x80\x80 ", false, "<none>"},
      {"\"", false, "<none>"},
      {"\"\"", false, "<none>"},
      {"***", false, "<none>"},
      {"--", false, "<none>"},
      {"...", false, "<none>"},
      {"\"...\"", false, "<none>"},
      {"LORD", false, "\"lord\" *"},
      {"LORD", true, "\"lord\""},
      {"light*", false, "\"light\" *"},
      {"light*", true, "\"light\" *"},
      {"light***", true, "\"light\" *"},
      {"\"In the Beginning\"", false, "\"in the beginning\""},
      {"abc\"def ghi\"", false, "\"abc\" * \"def ghi\""},
      {"\"let there", false, "\"let there\""},
      {"love ... god", true, "\"love\" \"god\""},
      {"\xC3\x89LAN \xCE\xA3", false, "\"\xC3\xA9lan\" * \"\xCF\x83\" *"},
      {"\xC4\xB0", false, "\"i\xCC\x87\" *"},  // full lower-case mapping: two characters
      {"a\xC2\xA0" "b", false, "\"a\" * \"b\" *"},  // no-break space separates
      {"\"a\tb\"", false, "\"a\tb\""},  // white space inside quotes is kept
      {"7", true, "\"7\""},
      {"\xE2\x85\xA0", true, "\"\xE2\x85\xB0\""},  // a letter number is alphanumeric
      // What FTS5 would read as operators or syntax is only ever quoted text.
      {"lord OR god", true, "\"lord\" \"or\" \"god\""},
      {"NOT x", true, "\"not\" \"x\""},
      {"NEAR(a b)", true, "\"near(a\" \"b)\""},
      {"text:lord", true, "\"text:lord\""},
      {"^lord", true, "\"^lord\""},
      {"(", true, "<none>"},
      {"-x +y", true, "\"-x\" \"+y\""},
      {"a*b", true, "\"a*b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(query(c.input, c.whole), c.expression) << c.input;
}

TEST(SearchQuery, SplitsTermsWithQuoteFlags) {
  using T = verses::Term;
  // A quote both ends the term before it and starts a phrase, so no white space is needed between
  // abc and the phrase.
  EXPECT_EQ(verses::split_terms("abc\"def ghi\" jk"),
            (std::vector<T>{{"abc", false}, {"def ghi", true}, {"jk", false}}));
  // The empty phrase is kept as a term at this stage; it is fts_query that drops it and reports no
  // expression.
  EXPECT_EQ(verses::split_terms("\"\""), (std::vector<T>{{"", true}}));
  EXPECT_EQ(verses::split_terms("  a  "), (std::vector<T>{{"a", false}}));
}

TEST(SearchQuery, AtMostThirtyTwoTerms) {
  std::string input;
  // The numbered words w0 to w32 make 33 terms, one above the limit. The refusal names the real
  // count and does not cut the search short.
  for (int i = 0; i < 33; ++i) input += "w" + std::to_string(i) + " ";
  auto r = verses::fts_query(input, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::TooManyTerms);
  EXPECT_EQ(r.error().message(), "that search has 33 terms; this searches for at most 32 at once");

  std::string with_punctuation;
  // White space splits this into 33 pieces, but the last two hold only punctuation. The limit
  // applies to the 31 that remain.
  for (int i = 0; i < 31; ++i) with_punctuation += "w" + std::to_string(i) + " ";
  with_punctuation += "... --";
  auto ok = verses::fts_query(with_punctuation, false);
  ASSERT_TRUE(ok.ok());
  ASSERT_TRUE(ok->has_value());

  // The limit is inclusive: 32 terms still pass.
  std::string exactly32;
  for (int i = 0; i < 32; ++i) exactly32 += "w" + std::to_string(i) + " ";
  EXPECT_TRUE(verses::fts_query(exactly32, true).ok());
}

TEST(SearchSpans, MarkerWalk) {
  struct Case {
    std::string marked;
    std::string stored;
    std::optional<std::vector<Span>> spans;
  };
  // Byte 2 opens a match and byte 3 closes it; spans are half-open and count characters, not
  // bytes. In the mixed case é, the curly quote, b, the emoji and c take positions 0 to 4, which
  // gives 2 to 3 for b and 4 to 5 for c. A repeated opener or a stray closer is tolerated, but a
  // match left open, or text that differs from the stored verse, yields no result. The literals
  // are split after an escape because a hex escape would swallow a following letter such as b.
  const Case cases[] = {
      {"In the \x02" "beginning\x03 God", "In the beginning God", std::vector<Span>{{7, 16}}},
      {"\x02" "ab\x03" "c", "abc", std::vector<Span>{{0, 2}}},
      {"a\x02\x03" "b", "ab", std::vector<Span>{{1, 1}}},
      {"\x02\x02" "ab\x03", "ab", std::vector<Span>{{0, 2}}},
      {"ab\x03" "c", "abc", std::vector<Span>{}},
      {"\xC3\xA9\xE2\x80\x9C\x02" "b\x03\xF0\x9F\x98\x80\x02" "c\x03", "\xC3\xA9\xE2\x80\x9C" "b\xF0\x9F\x98\x80" "c",
       std::vector<Span>{{2, 3}, {4, 5}}},
      {"ab\x02", "ab", std::nullopt},
      {"ab\x02\x02", "ab", std::nullopt},
      {"\x02" "ab", "ab", std::nullopt},
      {"abc", "abd", std::nullopt},
      {"\x02" "a\x03", "a\x02", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(verses::spans_from_markers(c.marked, c.stored), c.spans) << c.marked;
}

TEST(SearchPage, HitsTotalsAndBooks) {
  Fixture fx;
  small_bible(fx);
  auto conn = fx.open();
  const auto p = page(conn, "beginning");
  ASSERT_EQ(p.hits.size(), 1u);
  EXPECT_EQ(p.hits[0].verse_id, 1001001);
  // "In the " takes 7 characters and the match 9 more, hence 7 to 16.
  EXPECT_EQ(p.hits[0].ranges, (std::vector<Span>{{7, 16}}));
  EXPECT_EQ(p.total, 1u);

  const auto god = page(conn, "god");
  // Canonical order is ascending verse id, so the hits run from Genesis to 1 John.
  EXPECT_EQ(ids(god), (std::vector<VerseId>{1001001, 1001003, 43003016, 43003017, 62004008}));
  EXPECT_EQ(god.total, 5u);
  ASSERT_EQ(god.by_book.size(), 3u);
  EXPECT_EQ(model::to_json(god.by_book),
            R"([{"book":1,"name":"Genesis","count":2},{"book":43,"name":"John","count":2},{"book":62,"name":"1 John","count":1}])");
  EXPECT_EQ(god.hits[4].ranges, (std::vector<Span>{{36, 39}, {49, 52}}));

  // Non-ASCII characters before the match count one position each.
  const auto light = page(conn, "light");
  ASSERT_EQ(light.hits.size(), 1u);
  // The opening curly quote stands before the first match and takes three bytes but one position.
  // Counted in bytes, the first match would start at 30 and not at 28.
  EXPECT_EQ(light.hits[0].ranges, (std::vector<Span>{{28, 33}, {50, 55}}));

  // Prefix matching unless whole words.
  EXPECT_EQ(ids(page(conn, "lov")), (std::vector<VerseId>{43003016, 62004008}));
  // As a prefix, lov finds both "loved" and "love"; as a whole word it stands in no verse.
  EXPECT_TRUE(page(conn, "lov", SearchOrder::Canonical, std::nullopt, 0, 50, true).hits.empty());
  EXPECT_EQ(ids(page(conn, "\"the world\"")), (std::vector<VerseId>{43003016, 43003017}));
}

TEST(SearchPage, BookFilterOffsetsAndOrders) {
  Fixture fx;
  small_bible(fx);
  auto conn = fx.open();
  const auto john = page(conn, "god", SearchOrder::Canonical, 43);
  EXPECT_EQ(ids(john), (std::vector<VerseId>{43003016, 43003017}));
  EXPECT_EQ(john.total, 5u);  // counts ignore the filter
  EXPECT_EQ(john.by_book.size(), 3u);

  // Offset 1 skips Genesis 1:1, and the limit of 2 stops after John 3:16.
  const auto second = page(conn, "god", SearchOrder::Canonical, std::nullopt, 1, 2);
  EXPECT_EQ(ids(second), (std::vector<VerseId>{1001003, 43003016}));
  // An offset past the last hit is no error, and the total does not depend on the page asked for.
  const auto past = page(conn, "god", SearchOrder::Canonical, std::nullopt, 99, 10);
  EXPECT_TRUE(past.hits.empty());
  EXPECT_EQ(past.total, 5u);

  // Relevance: 1 John 4:8 names God twice in a short verse; equal ranks come by verse id.
  const auto ranked = page(conn, "god", SearchOrder::Relevance);
  ASSERT_EQ(ranked.hits.size(), 5u);
  EXPECT_EQ(ranked.hits[0].verse_id, 62004008);
  EXPECT_EQ(ids(page(conn, "twin", SearchOrder::Relevance)), (std::vector<VerseId>{62004009, 62004010}));

  // 0 and 67 lie just outside the 66 books of the canon. They are refused with an error, not
  // answered with an empty page.
  for (std::uint8_t bad : {0, 67}) {
    auto r = verses::search_page(conn, "god", bad, SearchOrder::Canonical, false, 0, 10);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "invalid reference: book number " + std::to_string(bad) + " is not in the canon");
  }
}

TEST(SearchPage, TypedOperatorsNeverBreakTheQuery) {
  Fixture fx;
  small_bible(fx);
  auto conn = fx.open();
  // Each of these holds something FTS5 could read as syntax, or an odd quote. Whatever they find,
  // none may turn into an SQL error, with whole words or without.
  for (const char* q : {"lord OR god", "NOT x", "NEAR(a b)", "text:lord", "^lord", "(", "-x", "+x", "god AND",
                        "\"unclosed", "a\"\"b", "col : x", "* god", "{text}: lord", "lord\"", "' OR 1=1 --"}) {
    for (bool whole : {false, true}) {
      auto r = verses::search_page(conn, q, std::nullopt, SearchOrder::Relevance, whole, 0, 10);
      EXPECT_TRUE(r.ok()) << q << ": " << r.error().message();
    }
  }
  // "lord OR god" means all three words, so no verse has them.
  EXPECT_EQ(page(conn, "lord OR god").total, 0u);
  // Unquoted, FTS5 would read the part before the colon as a column filter; here it is one more
  // word to find, and no verse has it.
  EXPECT_EQ(ids(page(conn, "text:lord")), (std::vector<VerseId>{}));
  // Unquoted, the caret would demand a match at the start of the text, and this verse starts with
  // "The". The hit shows that the caret was not taken as an operator.
  EXPECT_EQ(ids(page(conn, "^lord")), (std::vector<VerseId>{19023001}));
}

TEST(SearchPage, NoExpressionTouchesNothing) {
  // With no tables, a statement on the verses or the index would fail, so success in the loop
  // means that no such statement ran.
  Fixture fx(false);  // no tables at all
  auto conn = fx.open();
  for (const char* q : {"", "   ", "\"", "***", "--"}) {
    auto r = verses::search_page(conn, q, std::nullopt, SearchOrder::Canonical, false, 0, 10);
    ASSERT_TRUE(r.ok()) << q;
    EXPECT_TRUE(r->hits.empty());
    EXPECT_EQ(r->total, 0u);
    EXPECT_TRUE(r->by_book.empty());
    EXPECT_EQ(model::to_json(*r), R"({"hits":[],"total":0,"byBook":[]})");
    auto quick = verses::quick_verse_hits(conn, q, 20);
    ASSERT_TRUE(quick.ok());
    EXPECT_TRUE(quick->empty());
  }
  // The counterpart to the loop: a real term does reach the database, and the missing tables
  // surface as an Sqlite error.
  auto r = verses::search_page(conn, "god", std::nullopt, SearchOrder::Canonical, false, 0, 10);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), Error::Kind::Sqlite);
}

TEST(SearchPage, MarkersInTheTextOrADifferingIndexAreOffsetMismatches) {
  {
    Fixture fx;
    small_bible(fx);
    // The stored text itself holds an opening marker byte. Once markers are removed from the
    // marked text it can no longer equal the stored verse, so the search fails rather than return
    // wrong ranges.
    fx.add_verse(2001001, "These are the names\x02 of the sons");
    auto conn = fx.open();
    auto r = verses::search_page(conn, "names", std::nullopt, SearchOrder::Canonical, false, 0, 10);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), Error::Kind::OffsetMismatch);
    EXPECT_EQ(r.error().message(), "search offsets for verse 2001001 do not match the stored text");
  }
  {
    Fixture fx;
    small_bible(fx);
    // Only the verses table is changed. The marked text then disagrees with the stored verse, and
    // quick hits report it just as a page does.
    fx.run("UPDATE verses SET text = 'The LORD is my shepherd.' WHERE id = 19023001");
    auto conn = fx.open();
    auto r = verses::quick_verse_hits(conn, "shepherd", 20);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), "search offsets for verse 19023001 do not match the stored text");
  }
}

TEST(SearchTotals, CountsAndQuickHits) {
  Fixture fx;
  small_bible(fx);
  auto conn = fx.open();
  // total_for takes a finished expression, not typed text; this is the form fts_query gives for
  // god.
  EXPECT_EQ(verses::total_for(conn, "\"god\" *").value(), 5u);
  EXPECT_EQ(verses::total_for(conn, "\"zzz\"").value(), 0u);
  // Bare operators handed straight to FTS5 are a syntax error, which is what the quoting in
  // fts_query prevents.
  auto bad = verses::total_for(conn, "AND OR");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), Error::Kind::Sqlite);
  // More than two verses match the prefix "the", so the size checks the limit, and the ids show
  // that the first verses in canonical order are kept.
  auto hits = verses::quick_verse_hits(conn, "the", 2);
  ASSERT_TRUE(hits.ok());
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[0].verse_id, 1001001);
  EXPECT_EQ((*hits)[1].verse_id, 1001002);
  EXPECT_EQ(model::to_json((*hits)[1]),
            R"({"verseId":1001002,"text":"Now the earth was formless and void.","ranges":[{"startOffset":4,"endOffset":7}]})");
}

TEST(SearchPassage, VersesWithReferences) {
  Fixture fx;
  fx.add_chapter(1, 1);
  fx.add_chapter(1, 2);
  fx.add_chapter(40, 17);
  // Takes Genesis 2:2 out of the content so that a later range has a gap at its end.
  fx.run("DELETE FROM verses WHERE id = 1002002");
  auto conn = fx.open();

  // The range runs from the last verse of Genesis 1 to the first of Genesis 2. The unused numbers
  // between the two ids must not count as missing verses.
  auto across = verses::get_passage(conn, VerseRange::create(1001031, 1002001).value());
  ASSERT_TRUE(across.ok()) << across.error().message();
  EXPECT_EQ(across->reference, refs::format::format({1001031, 1002001}, RefStyle::Full).value());
  ASSERT_EQ(across->verses.size(), 2u);
  EXPECT_EQ(across->verses[0].reference, "Genesis 1:31");
  EXPECT_EQ(across->verses[1].reference, "Genesis 2:1");
  EXPECT_EQ(model::to_json(across->verses[1]),
            R"({"verseId":1002001,"reference":"Genesis 2:1","text":"verse 1","omitted":false})");
  // A reverse find limited to position 0 gives 0 exactly when the JSON starts with this text, so
  // it works as a prefix test.
  EXPECT_EQ(model::to_json(*across).rfind(R"({"range":{"start":1001031,"end":1002001},"reference":")", 0), 0u);

  // Matthew 17:21 counts as a verse of the range but is flagged as omitted, so the passage is
  // still whole with three entries.
  auto omitted = verses::get_passage(conn, VerseRange::create(40017020, 40017022).value());
  ASSERT_TRUE(omitted.ok());
  ASSERT_EQ(omitted->verses.size(), 3u);
  EXPECT_TRUE(omitted->verses[1].omitted);
  EXPECT_FALSE(omitted->verses[0].omitted);

  // The range covers 1:30, 1:31, 2:1 and 2:2. Only the last was deleted, hence 3 of 4, and no
  // partial passage is returned.
  auto gap = verses::get_passage(conn, VerseRange::create(1001030, 1002002).value());
  ASSERT_FALSE(gap.ok());
  EXPECT_EQ(gap.error().message(),
            "invalid reference: " + refs::format::format({1001030, 1002002}, RefStyle::Full).value() +
                " could not be read whole: 3 of 4 verses are in the content database");

  // Built directly and not through create, so that a range in book 70 reaches get_passage and its
  // own check is the one tested.
  auto nobook = verses::get_passage(conn, VerseRange{70001001, 70001001});
  ASSERT_FALSE(nobook.ok());
  EXPECT_EQ(nobook.error().message(), "invalid reference: that range names no book");
}
