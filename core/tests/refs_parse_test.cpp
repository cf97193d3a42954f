/*
 * Checks how typed text becomes a verse range, first as a whole and then step by step. parse_jump
 * gives an exact, ambiguous or invalid outcome, or nothing when the text isn't a reference at all.
 * The steps tested apart are tokenize, then read_book_key and read_part, which move a position
 * along the token list, and abbrev::resolve, which turns a book key into book numbers.
 * suggest_jump and abbrev::nearest cover misspelled names. Verse ids are decimal: 43003016 is book
 * 43, chapter 3, verse 16.
 */
#include "refs/parse.hpp"

#include <gtest/gtest.h>

#include <string>

#include "refs/abbrev.hpp"

using ostrane::VerseId;
using ostrane::refs::InvalidReason;
using ostrane::refs::JumpResult;
using ostrane::refs::VerseRange;
namespace parse = ostrane::refs::parse;
namespace abbrev = ostrane::refs::abbrev;
using K = parse::Token::Kind;

namespace {

// clamped defaults to false, so the table mentions it just where a verse number was cut back to
// the end of its chapter.
JumpResult exact(VerseId a, VerseId b, bool clamped = false) { return JumpResult::exact({a, b}, clamped); }
JumpResult invalid(InvalidReason r) { return JumpResult::invalid(std::move(r)); }

// An empty expected value means that the text isn't a reference. That differs from an invalid
// outcome, where the book was recognised but its numbers can't be used.
struct JumpCase {
  const char* text;
  std::optional<JumpResult> expected;
};

// A verse that is too high is clamped, while a chapter that is too high is an error: "Psalm
// 119:200" becomes verse 176, but "Ps 151" is invalid. In the one-chapter Jude a lone number is a
// verse, so "Jude 5" is verse 5, with the exception that "Jude 1" means the whole chapter. A
// dangling separator or dash, as in "Gen 3:" or "Gen 1-", makes the text no reference.
TEST(ParseJump, Outcomes) {
  // After a dash, a lone number takes the level of the start: "John 1:1–5" ends at verse 5, while
  // "John 3-4" runs to the last verse of chapter 4, 43004054. Zero is reported before direction,
  // so "Gen 1:5-0" says that verses start at one, not that the range runs backwards. With two bad
  // chapters, as in "Gen 51:1-52:1", the start is the one named.
  const JumpCase cases[] = {
      {"Gen. 1", exact(1001001, 1001031)},
      {"Gen 1", exact(1001001, 1001031)},
      {"Gen.1", exact(1001001, 1001031)},
      {"Gen", exact(1001001, 1001031)},
      {"  Gen 1  ", exact(1001001, 1001031)},
      {"Gen 3:", std::nullopt},
      {"Gen 1-", std::nullopt},
      {"Gen.", std::nullopt},
      {"Genesis 1;2", std::nullopt},
      {"Genesis 1 2 3", std::nullopt},
      {"Gen 1!", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"3:16", std::nullopt},
      {"2 3", std::nullopt},
      {"xyz 3", std::nullopt},
      {"1john 3:16-18", exact(62003016, 62003018)},
      {"First John 1", exact(62001001, 62001010)},
      {"1 John 1", exact(62001001, 62001010)},
      {"I John 1", exact(62001001, 62001010)},
      {"iii john 1", exact(64001001, 64001014)},
      {"John:3", exact(43003001, 43003036)},
      {"John 3 16", exact(43003016, 43003016)},
      {"John 3:16", exact(43003016, 43003016)},
      {"John 3.16", exact(43003016, 43003016)},
      {"John 3,16", exact(43003016, 43003016)},
      {"John 3 : 16", exact(43003016, 43003016)},
      {"John 3-4", exact(43003001, 43004054)},
      {"John 3\u20134", exact(43003001, 43004054)},
      {"John 3 \u2014 4", exact(43003001, 43004054)},
      {"John 3:16-4:2", exact(43003016, 43004002)},
      {"John 3-4:2", exact(43003001, 43004002)},
      {"John 1:1\u20135", exact(43001001, 43001005)},
      {"Psalms 84:1\u201312", exact(19084001, 19084012)},
      {"Ex 6:16-20", exact(2006016, 2006020)},
      {"Jude 5", exact(65001005, 65001005)},
      {"Jude 1", exact(65001001, 65001025)},
      {"Jude 3-5", exact(65001003, 65001005)},
      {"Jude 3-50", exact(65001003, 65001025, true)},
      {"Jude 40", exact(65001025, 65001025, true)},
      {"Jude 1:5", exact(65001005, 65001005)},
      {"Jude 1:30", exact(65001025, 65001025, true)},
      {"Jude 2:1", invalid(InvalidReason::no_such_chapter("Jude", 2, 1))},
      {"Jude 0", invalid(InvalidReason::verse_numbers_start_at_one("Jude", 1))},
      {"Jude 5-3", invalid(InvalidReason::range_runs_backwards("Jude"))},
      {"Psalm 119:200", exact(19119176, 19119176, true)},
      {"Ps 151", invalid(InvalidReason::no_such_chapter("Psalm", 151, 150))},
      {"Ps 0", invalid(InvalidReason::no_such_chapter("Psalm", 0, 150))},
      {"Gen 1:0", invalid(InvalidReason::verse_numbers_start_at_one("Genesis", 1))},
      {"Gen 1:1-2:0", invalid(InvalidReason::verse_numbers_start_at_one("Genesis", 2))},
      {"Gen 1:5-0", invalid(InvalidReason::verse_numbers_start_at_one("Genesis", 1))},
      {"Gen 2:5-1", invalid(InvalidReason::range_runs_backwards("Genesis"))},
      {"Gen 3-2", invalid(InvalidReason::range_runs_backwards("Genesis"))},
      {"Gen 1-51", invalid(InvalidReason::no_such_chapter("Genesis", 51, 50))},
      {"Gen 51:1-52:1", invalid(InvalidReason::no_such_chapter("Genesis", 51, 50))},
      {"Jonah 3:12-9", invalid(InvalidReason::range_runs_backwards("Jonah"))},
      {"jud 1", exact(65001001, 65001025)},
      {"jon 1", exact(32001001, 32001017)},
      {"jn 3:16", exact(43003016, 43003016)},
      {"song of solomon 2", exact(22002001, 22002017)},
      {"canticles 2", exact(22002001, 22002017)},
      {"ex 1", exact(2001001, 2001022)},
      {"joe 1", exact(29001001, 29001020)},
      {"Revelaton 3", std::nullopt},
      {"Gen 99999999999", invalid(InvalidReason::no_such_chapter("Genesis", 4294967295u, 50))},
      {"Gen 1:99999999999999999999", exact(1001031, 1001031, true)},
      {"JOHN 3:16", exact(43003016, 43003016)},
      {"\u00c9x 1", std::nullopt},  // not an abbreviation of anything
  };
  for (const auto& c : cases) {
    // Compares whole optionals, so the kind, the range, the clamped flag and the invalid reason
    // all have to match.
    EXPECT_EQ(parse::parse_jump(c.text), c.expected) << c.text;
  }
}

// "j" stands for nine books, but Jude has a single chapter, so 3:16 can't fit there and eight
// candidates are left. Clamping counts as fitting: Jonah 3 ends at verse 10, so its target is
// 32003010. The candidates stay in canon order.
TEST(ParseJump, AmbiguousKeepsFittingCandidatesInOrder) {
  auto r = parse::parse_jump("j 3:16");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->kind, JumpResult::Kind::Ambiguous);
  const std::pair<std::uint8_t, VerseRange> expected[] = {
      {6, {6003016, 6003016}},   {7, {7003016, 7003016}},   {18, {18003016, 18003016}}, {24, {24003016, 24003016}},
      {29, {29003016, 29003016}}, {32, {32003010, 32003010}}, {43, {43003016, 43003016}}, {59, {59003016, 59003016}},
  };
  // The size has to be settled first, because the loop indexes both lists with the same counter.
  ASSERT_EQ(r->candidates.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(r->candidates[i].number, expected[i].first);
    EXPECT_EQ(r->candidates[i].target, expected[i].second);
  }
  EXPECT_EQ(r->candidates[0].name, "Joshua");
  EXPECT_EQ(r->candidates[0].ref_name, "Joshua");
  EXPECT_EQ(r->candidates[0].abbrev, "Josh");
}

// A lone fitting candidate becomes an exact outcome, not an ambiguous list of one. When none fits,
// the reasons are collected in candidate order, here Philippians before Philemon.
TEST(ParseJump, NoCandidateFitsListsEveryFailure) {
  // "ph": Philippians (4 chapters) and Philemon (1 chapter)
  auto r = parse::parse_jump("ph 9");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, exact(57001009, 57001009));  // only Philemon fits, taking 9 as a verse
  r = parse::parse_jump("ph 9:1");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, invalid(InvalidReason::no_candidate_fits({
                    InvalidReason::no_such_chapter("Philippians", 9, 4),
                    InvalidReason::no_such_chapter("Philemon", 9, 1),
                })));
  r = parse::parse_jump("ph 2:1");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, exact(50002001, 50002001));  // only one candidate fits
}

// Letters and digits split without a space between them, so "1John" gives a Number and a Word.
// Leading blanks yield no token, and the run of tab, no-break space and blank folds into a single
// Space at index 2. U+2010 counts as a Dash.
TEST(Tokenize, Classes) {
  const auto t = parse::tokenize("  1John\t\u00a0 3:16\u2010x,;\u0663\u00c9\u0130");
  std::vector<K> kinds;
  for (const auto& tok : t) kinds.push_back(tok.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::Number, K::Word, K::Space, K::Number, K::Separator, K::Number, K::Dash, K::Word,
                                    K::Comma, K::Semicolon, K::Other, K::Word}));
  EXPECT_EQ(t[0].number, 1u);
  EXPECT_EQ(t[1].word, "john");
  EXPECT_EQ(t[7].word, "x");
  EXPECT_EQ(t[10].ch, U'\u0663');  // a non-ASCII digit is no Number
  EXPECT_EQ(t[11].word, "\u00e9i\u0307");  // full lower-casing, one code point at a time

  // a Space can end the list but never start it or follow another
  const auto u = parse::tokenize(" \u3000gen \u2028 ");
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(u[0].kind, K::Word);
  EXPECT_EQ(u[1].kind, K::Space);

  // numbers saturate; invalid bytes are Others
  const auto v = parse::tokenize("99999999999999999999\xff\xc0");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].number, 4294967295u);
  EXPECT_EQ(v[1].kind, K::Other);
  EXPECT_EQ(v[2].kind, K::Other);
  // The largest value itself reads the same as a saturated number, while one less must still come
  // through unchanged.
  EXPECT_EQ(parse::tokenize("4294967295")[0].number, 4294967295u);
  EXPECT_EQ(parse::tokenize("4294967294")[0].number, 4294967294u);
}

// Words are joined without spaces, and an ordinal turns into a digit just when a name follows:
// "first john" gives "1john", but "first" and "ii" alone stay as they are. A leading number needs
// a name after it, and 4 isn't accepted as a book number.
TEST(ReadBookKey, Keys) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"song of solomon 2", "songofsolomon"},
      {"1 john", "1john"},
      {"first john 3", "1john"},
      {"first", "first"},
      {"ii", "ii"},
      {"2 3", std::nullopt},
      {"4 john", std::nullopt},
      {":", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, key] : cases) {
    const auto t = parse::tokenize(text);
    std::size_t pos = 0;
    EXPECT_EQ(parse::read_book_key(t, pos), key) << text;
  }
  // the position stops after the name, or after a separator that a chapter follows
  const std::pair<const char*, std::size_t> positions[] = {{"gen 1", 1}, {"gen. 1", 2}, {"gen .", 1}, {"gen :3", 3}};
  for (const auto& [text, at] : positions) {
    const auto t = parse::tokenize(text);
    // The position is advanced in place, so each text needs its own, starting at 0.
    std::size_t pos = 0;
    ASSERT_TRUE(parse::read_book_key(t, pos)) << text;
    EXPECT_EQ(pos, at) << text;
  }
}

// Blanks, a separator or a comma may stand between chapter and verse. "3::16" yields the chapter
// alone, since the second separator isn't a verse number. On failure the position mustn't move, so
// that a caller can still try something else there.
TEST(ReadPart, Shapes) {
  const std::pair<const char*, std::optional<parse::Part>> cases[] = {
      {"3", parse::Part{3, {}}},         {" 3:16", parse::Part{3, 16}}, {"3 16", parse::Part{3, 16}},
      {"3 , 16", parse::Part{3, 16}},    {"3:", parse::Part{3, {}}},   {"3::16", parse::Part{3, {}}},
      {"x", std::nullopt},               {"", std::nullopt},
  };
  for (const auto& [text, part] : cases) {
    const auto t = parse::tokenize(text);
    std::size_t pos = 0;
    EXPECT_EQ(parse::read_part(t, pos), part) << text;
    if (!part) {
      EXPECT_EQ(pos, 0u) << text;
    }
  }
  // The tokens are 3, separator, space and x. Stopping at 1 leaves the separator unread, where the
  // caller can notice it as leftover text.
  const auto t = parse::tokenize("3: x");
  std::size_t pos = 0;
  ASSERT_TRUE(parse::read_part(t, pos));
  EXPECT_EQ(pos, 1u);  // an unfinished verse shape leaves the position after the chapter
}

// "jud" gives Jude alone although Judges begins with the same letters, whereas "j" and "ph" keep
// several books in canon order. Case and blanks don't matter, so "1 Sam" equals "1sam", and a key
// with no letters or digits resolves to nothing.
TEST(Abbrev, Resolve) {
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"jud", {65}},      {"ex", {2}},         {"ps", {19}},  {"jn", {43}},   {"ph", {50, 57}},
      {"1 Sam", {9}},     {"1samuel", {9}},    {"Psalm", {19}}, {"psalms", {19}}, {"dt", {5}},
      {"songofsongs", {22}}, {"joe", {29}},    {"", {}},     {"  ,", {}},     {"xyz", {}},
      {"j", {6, 7, 18, 24, 29, 32, 43, 59, 65}},
  };
  for (const auto& [key, books] : cases) {
    EXPECT_EQ(abbrev::resolve(key), books) << key;
  }
}

// nearest accepts a small slip, such as the extra letter in "Jobb", but gives nothing for
// "xxxxxxxx", which is far from any book name.
TEST(Abbrev, NearestAndDistance) {
  const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
      {"revelaton", 66}, {"gensis", 1}, {"joe", std::nullopt}, {"jb", std::nullopt},
      {"psalmz", 19},    {"xxxxxxxx", std::nullopt}, {"Jobb", 18},
  };
  for (const auto& [key, book] : cases) {
    EXPECT_EQ(abbrev::nearest(key), book) << key;
  }
  // Swapping two neighbours costs 1, but a swapped pair can't be edited again: "ca" to "abc" costs
  // 3 here, where the unrestricted distance would be 2. Lengths are counted in code points, so an
  // accented letter against a plain one is one replacement although it takes two bytes.
  const std::tuple<const char*, const char*, std::uint32_t> distances[] = {
      {"", "", 0},         {"abc", "", 3},     {"", "abc", 3},    {"ca", "ac", 1},  {"abcd", "acbd", 1},
      {"ca", "abc", 3},    {"kitten", "sitting", 3}, {"\u00e9a", "a\u00e9", 1}, {"\u00e9", "e", 1},
  };
  for (const auto& [a, b, d] : distances) {
    EXPECT_EQ(abbrev::osa_distance(a, b), d) << a << " / " << b;
  }
}

// A suggestion is made just for a name that parse_jump can't place, and the corrected text must
// then give an exact range. "joe 1" already resolves to Joel, so it gets none. Correcting the name
// doesn't excuse leftovers such as ";" or "x".
TEST(SuggestJump, Corrections) {
  const std::pair<const char*, std::optional<VerseRange>> cases[] = {
      {"Revelaton 3", VerseRange{66003001, 66003022}},
      {"Gensis 1", VerseRange{1001001, 1001031}},
      {"Gensis 1:40", VerseRange{1001031, 1001031}},  // clamped flag dropped
      {"Gensis 51", std::nullopt},                     // invalid outcome
      {"Gensis 1;", std::nullopt},
      {"Gensis 1 x", std::nullopt},
      {"Gen 1", std::nullopt},  // parse_jump answers
      {"joe 1", std::nullopt},
      {"jb 1", std::nullopt},   // two characters
      {"zz 1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, range] : cases) {
    EXPECT_EQ(parse::suggest_jump(text), range) << text;
  }
}

}  // namespace
