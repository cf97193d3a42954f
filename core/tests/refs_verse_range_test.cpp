/*
 * Pins which id pairs VerseRange::create accepts and which complaint it gives, how whole_chapter
 * and len follow the canon, and how slice_usv cuts text by character offsets. An id packs book,
 * chapter and verse in decimal, so 19119176 is book 19, chapter 119, verse 176. create checks its
 * input while brace initialisation doesn't, which is how the len test can build ranges that create
 * would refuse.
 */
#include "refs/verse_range.hpp"

#include <gtest/gtest.h>

#include <string>

using ostrane::VerseId;
using ostrane::refs::slice_usv;
using ostrane::refs::VerseRange;

namespace {

struct RangeCase {
  VerseId start, end;
  const char* error;  // null: accepted unchanged
};

// Direction is checked before existence: 1002001..1001999 is called backwards although verse 999
// doesn't exist. After that the start is examined before the end, and the chapter before the
// verse, so 1000000 is faulted for chapter 0 and not for verse 0.
TEST(VerseRange, CreateChecksInOrder) {
  // Negative ids divide towards zero, so -43003016 gives book -43 and chapter -3, while -5 falls
  // into book 0. Book 301 mustn't be narrowed to eight bits, where it would turn into 45, a real
  // book with a chapter 1.
  const RangeCase cases[] = {
      {1001001, 1001001, nullptr},
      {19119001, 19119176, nullptr},
      {40017021, 40017021, nullptr},  // omitted in the text, still a verse of the canon
      {1001001, 2001001, "a range may not span books: 1001001..2001001"},
      {1001002, 1001001, "range runs backwards: 1001002..1001001"},
      {1002001, 1001999, "range runs backwards: 1002001..1001999"},
      {1000000, 1001001, "no chapter 0 in book 1"},
      {1051001, 1051001, "no chapter 51 in book 1"},
      {1001032, 1001032, "verse 32 is outside 1..=31"},
      {1001000, 1001005, "verse 0 is outside 1..=31"},
      {1001001, 1051001, "no chapter 51 in book 1"},
      {1001001, 1001040, "verse 40 is outside 1..=31"},
      {40017028, 40017028, "verse 28 is outside 1..=27"},
      {67001001, 67001001, "no chapter 1 in book 67"},
      {301001001, 301001001, "no chapter 1 in book 301"},
      {1001, 1001, "no chapter 1 in book 0"},
      {0, 0, "no chapter 0 in book 0"},
      {-5, -5, "no chapter 0 in book 0"},
      {-43003016, -43003016, "no chapter -3 in book -43"},
      {-1, 5, "no chapter 0 in book 0"},  // one book part (0), in order, but no canon book
  };
  for (const auto& c : cases) {
    auto r = VerseRange::create(c.start, c.end);
    // Adds the id pair to the output of the assertions below, which don't name it themselves.
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
    if (c.error == nullptr) {
      ASSERT_TRUE(r.ok()) << r.error().message();
      EXPECT_EQ(r->start, c.start);
      EXPECT_EQ(r->end, c.end);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().kind(), ostrane::Error::Kind::InvalidReference);
      EXPECT_EQ(r.error().message(), std::string("invalid reference: ") + c.error);
    }
  }
}

// The end comes from the canon's verse count for that chapter, 176 for Psalm 119. The last bad
// pair uses the largest values the two parameter types can hold.
TEST(VerseRange, WholeChapter) {
  auto ps = VerseRange::whole_chapter(19, 119);
  ASSERT_TRUE(ps.ok());
  EXPECT_EQ(*ps, (VerseRange{19119001, 19119176}));
  auto jude = VerseRange::whole_chapter(65, 1);
  ASSERT_TRUE(jude.ok());
  EXPECT_EQ(*jude, (VerseRange{65001001, 65001025}));

  const std::pair<std::pair<int, int>, const char*> bad[] = {
      {{0, 1}, "invalid reference: no chapter 1 in book 0"},
      {{1, 0}, "invalid reference: no chapter 0 in book 1"},
      {{1, 51}, "invalid reference: no chapter 51 in book 1"},
      {{67, 1}, "invalid reference: no chapter 1 in book 67"},
      {{255, 65535}, "invalid reference: no chapter 65535 in book 255"},
  };
  for (const auto& [args, message] : bad) {
    auto r = VerseRange::whole_chapter(static_cast<std::uint8_t>(args.first), static_cast<std::uint16_t>(args.second));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), message);
  }
}

// Counts verses of the canon, not the difference between ids: 1001030 to 1002002 covers 1:30,
// 1:31, 2:1 and 2:2, which makes 4 although the ids lie 972 apart. The start must be a real verse
// or the result is 0, but the end is just a bound and needn't exist, as 67000000 shows.
TEST(VerseRange, Len) {
  const std::pair<VerseRange, std::uint32_t> cases[] = {
      {{1001030, 1002002}, 4},
      {{19119001, 19119176}, 176},
      {{43003016, 43003016}, 1},
      {{1001001, 1050026}, 1533},          // all of Genesis
      {{65001001, 65001025}, 25},
      {{66022021, 67000000}, 1},           // the walk stops at the end of the book
      {{1001001, 1000999}, 0},             // end before start
      {{1000000, 1001005}, 0},             // start is a chapter id, not a verse
      {{67001001, 67001005}, 0},
      {{-1001001, 1001001}, 0},
  };
  for (const auto& [range, n] : cases) {
    EXPECT_EQ(range.len(), n) << range.start << ".." << range.end;
  }
}

// The end offset is exclusive and may equal the length, so 3, 3 gives an empty slice of "abc".
// Offsets past the end or in reverse order give no value instead of being clamped, even for the
// empty slice 4, 4.
TEST(SliceUsv, CountsScalarValues) {
  const std::string abc = "abc";
  EXPECT_EQ(slice_usv(abc, 1, 3), "bc");
  EXPECT_EQ(slice_usv(abc, 3, 3), "");
  EXPECT_EQ(slice_usv(abc, 0, 0), "");
  EXPECT_EQ(slice_usv(abc, 0, 3), "abc");
  EXPECT_EQ(slice_usv(abc, 2, 4), std::nullopt);
  EXPECT_EQ(slice_usv(abc, 2, 1), std::nullopt);
  EXPECT_EQ(slice_usv(abc, 4, 4), std::nullopt);
  EXPECT_EQ(slice_usv("", 0, 0), "");

  // a two-byte and a four-byte character each count as one offset
  const std::string mixed = "a\xC3\xA9\xF0\x9F\x98\x80z";  // a, e-acute, U+1F600, z
  EXPECT_EQ(slice_usv(mixed, 1, 2), "\xC3\xA9");
  EXPECT_EQ(slice_usv(mixed, 2, 3), "\xF0\x9F\x98\x80");
  EXPECT_EQ(slice_usv(mixed, 3, 4), "z");
  EXPECT_EQ(slice_usv(mixed, 1, 4), "\xC3\xA9\xF0\x9F\x98\x80z");
  // The text has 8 bytes but 4 characters, so offset 5 is out of range although it would be a
  // valid byte position.
  EXPECT_EQ(slice_usv(mixed, 0, 5), std::nullopt);

  // invalid UTF-8 never gets cut into
  const std::string broken = "ab\xFF" "cd";
  // A slice that ends before the bad byte still works; the next one would have to include it and
  // gets no value.
  EXPECT_EQ(slice_usv(broken, 0, 2), "ab");
  EXPECT_EQ(slice_usv(broken, 1, 3), std::nullopt);
}

}  // namespace
