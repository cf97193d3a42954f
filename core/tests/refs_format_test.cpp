/*
 * Checks the text made for verse ranges and whole chapters in the three reference styles. An id
 * packs its parts as book * 1000000 + chapter * 1000 + verse, so 43003016 is book 43, chapter 3,
 * verse 16. Tables of ranges go through format and single chapters through format_chapter; both
 * return no text when they can't name the place. The two differ in strictness, as format accepts
 * chapters and verses that don't exist while format_chapter refuses such chapters.
 */
#include "refs/format.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

using ostrane::RefStyle;
using ostrane::VerseId;
using ostrane::refs::VerseRange;
namespace fmt = ostrane::refs::format;

namespace {

// An empty text means that the formatter must return nullopt, not an empty string.
struct Case {
  VerseId start, end;
  RefStyle style;
  std::optional<std::string> text;
};

TEST(Format, Styles) {
  // A range that covers whole chapters drops its verses: 19023001 to 19023006 is the full Psalm
  // 23, and 1001001 to 1002025 gives Genesis 1–2. Ending at 1002003 stops inside chapter 2, so the
  // verses stay. Compact uses a plain hyphen, the other styles an en dash. A range across two
  // books has no text.
  const Case cases[] = {
      {43003016, 43003016, RefStyle::Full, "John 3:16"},
      {43003016, 43003016, RefStyle::Compact, "Jhn 3:16"},
      {43003016, 43003016, RefStyle::Short, "John 3:16"},
      {62003016, 62003018, RefStyle::Short, "1 John 3:16\u201318"},
      {62003016, 62003018, RefStyle::Compact, "1Jn 3:16-18"},
      {62003016, 62003018, RefStyle::Full, "1 John 3:16\u201318"},
      {19023001, 19023006, RefStyle::Full, "Psalm 23"},
      {19023001, 19023006, RefStyle::Short, "Ps 23"},
      {19119001, 19119176, RefStyle::Compact, "Psa 119"},
      {1001001, 1002025, RefStyle::Full, "Genesis 1\u20132"},
      {1001001, 1003024, RefStyle::Full, "Genesis 1\u20133"},
      {1001001, 1002003, RefStyle::Full, "Genesis 1:1\u20132:3"},
      {1001005, 1003024, RefStyle::Full, "Genesis 1:5\u20133:24"},
      {1001005, 1003024, RefStyle::Compact, "Gen 1:5-3:24"},
      {65001001, 65001025, RefStyle::Full, "Jude 1"},
      {65001001, 65001025, RefStyle::Compact, "Jud 1"},
      {9001001, 9001028, RefStyle::Compact, "1Sa 1"},
      {9003001, 9003021, RefStyle::Short, "1 Sam 3"},
      {40017021, 40017021, RefStyle::Full, "Matthew 17:21"},
      {40017021, 40017021, RefStyle::Compact, "Mat 17:21"},
      {1001001, 2001001, RefStyle::Full, std::nullopt},
      {1001001, 1001001 + 66000000, RefStyle::Full, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt::format({c.start, c.end}, c.style), c.text) << c.start << ".." << c.end;
  }
}

// Labels of stored ids reach the formatter unchecked: any parts must format or give none.
TEST(Format, StoredIdsOutsideTheCanon) {
  // Only the book has to exist here, and both ends must share it. Chapter and verse are printed as
  // they stand, so 1999999 becomes Genesis 999:999, and 1999001 to 1999999 still shortens to one
  // chapter number. Book 0, book 67 and negative ids give nullopt.
  const Case cases[] = {
      {1000000, 1000000, RefStyle::Full, "Genesis 0:0"},
      {43000000, 43000000, RefStyle::Full, "John 0:0"},
      {1999999, 1999999, RefStyle::Full, "Genesis 999:999"},
      {1051001, 1051001, RefStyle::Compact, "Gen 51:1"},
      {1001040, 1001040, RefStyle::Short, "Gen 1:40"},
      {1001001, 1999999, RefStyle::Full, "Genesis 1:1\u2013999:999"},
      {1001001, 1051000, RefStyle::Full, "Genesis 1:1\u201351:0"},
      {1999001, 1999999, RefStyle::Full, "Genesis 999:1\u2013999"},
      {1002001, 1001001, RefStyle::Full, "Genesis 2:1\u20131:1"},  // backwards: still a text
      {0, 0, RefStyle::Full, std::nullopt},
      {999, 999, RefStyle::Full, std::nullopt},
      {-1, -1, RefStyle::Full, std::nullopt},
      {-43003016, -43003016, RefStyle::Full, std::nullopt},
      {INT_MIN, INT_MIN, RefStyle::Compact, std::nullopt},
      {INT_MAX, INT_MAX, RefStyle::Short, std::nullopt},
      {67001001, 67001001, RefStyle::Full, std::nullopt},
      {66022021, 67001001, RefStyle::Full, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt::format({c.start, c.end}, c.style), c.text) << c.start << ".." << c.end;
  }
}

TEST(Format, WholeChapter) {
  EXPECT_EQ(fmt::format_chapter(19, 117, RefStyle::Full), "Psalm 117");
  EXPECT_EQ(fmt::format_chapter(65, 1, RefStyle::Compact), "Jud 1");
  EXPECT_EQ(fmt::format_chapter(9, 3, RefStyle::Short), "1 Sam 3");
  EXPECT_EQ(fmt::format_chapter(67, 1, RefStyle::Full), std::nullopt);
  EXPECT_EQ(fmt::format_chapter(0, 1, RefStyle::Full), std::nullopt);
  EXPECT_EQ(fmt::format_chapter(1, 0, RefStyle::Full), std::nullopt);
  // Genesis has 50 chapters, so 51 is refused, although format above gives Gen 51:1 for an id in
  // that chapter.
  EXPECT_EQ(fmt::format_chapter(1, 51, RefStyle::Full), std::nullopt);
  EXPECT_EQ(fmt::format_chapter(-1, -1, RefStyle::Full), std::nullopt);
  EXPECT_EQ(fmt::format_chapter(255, 65535, RefStyle::Full), std::nullopt);
}

}  // namespace
