// Every verse and every whole chapter, in every style, formats to a text that parses back to
// exactly the same range.
#include <gtest/gtest.h>

#include <string>

#include "ostrane/canon.hpp"
#include "refs/format.hpp"
#include "refs/parse.hpp"

using namespace ostrane;
using refs::JumpResult;

namespace {

// Compares the whole outcome, so an ambiguous or clamped reading fails just like a wrong range or
// a format that yields nothing. Failures are all counted, but only the first ten are printed,
// which keeps one broken rule from flooding the log.
void expect_round_trip(const VerseRange& range, RefStyle style, int& failures) {
  const auto text = refs::format::format(range, style);
  const auto back = text ? refs::parse::parse_jump(*text) : std::nullopt;
  if (back && *back == JumpResult::exact(range, false)) return;
  if (++failures <= 10) {
    ADD_FAILURE() << range.start << ".." << range.end << " style " << static_cast<int>(style) << " wrote \""
                  << text.value_or("<none>") << "\", which did not read back";
  }
}

TEST(RoundTrip, EveryVerseAndChapterInEveryStyle) {
  for (RefStyle style : {RefStyle::Full, RefStyle::Short, RefStyle::Compact}) {
    int failures = 0, verses = 0, chapters = 0;
    for (const CanonBook& book : canon::BOOKS) {
      for (std::uint16_t c = 1; c <= book.chapter_count(); ++c) {
        auto whole = VerseRange::whole_chapter(book.number, c);
        ASSERT_TRUE(whole.ok());
        expect_round_trip(*whole, style, failures);
        ++chapters;
        for (std::uint16_t v = 1; v <= book.verses[c - 1]; ++v) {
          const VerseId id = make_verse_id(book.number, c, v);
          // "Jude 1" reads as the whole chapter, so verse 1 of a one-chapter book has to be
          // written in another way to pass.
          expect_round_trip({id, id}, style, failures);
          ++verses;
        }
      }
    }
    // The totals prove that the loops really visited the canon; with an empty table there would be
    // no failures either.
    EXPECT_EQ(verses, 31102);
    EXPECT_EQ(chapters, 1189);
    EXPECT_EQ(failures, 0) << "style " << static_cast<int>(style);
  }
}

}  // namespace
