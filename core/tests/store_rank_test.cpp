// Order keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "user/rank.hpp"

namespace rank = ostrane::user::rank;
using std::nullopt;
using std::optional;
using std::string;

// Digits are 0-9 then a-z, worth 0 to 35. Where there is room the result is the midpoint, rounded
// down: "m" (22) and "t" (29) give 25, "p". An absent upper bound counts as 36, so after "m" comes
// 29, "t". Neighbours such as "1" and "2" leave no room, so the lower digit is kept and "m" added.
// An upper bound that does not sort above the lower is ignored. An invalid lower bound, such as
// "a0", counts as absent, so "b" (11) gives "5".
TEST(StoreRank, WorkedTable) {
  struct Case {
    optional<string> lower, upper;
    string want;
  };
  const Case cases[] = {
      {nullopt, nullopt, "m"}, {"m", nullopt, "t"},   {nullopt, "m", "b"},   {"a", "c", "b"},
      {"m", "t", "p"},         {"i", "m", "k"},       {"1", "2", "1m"},      {"m", "n", "mm"},
      {"a5", "a6", "a5m"},     {"a5z", "a6", "a5zm"}, {"a", "a1", "a0m"},    {"mz", "n", "mzm"},
      {"m", "zm", "s"},        {nullopt, "1", "0m"},  {nullopt, "01", "00m"}, {"m", "m", "t"},
      {"t", "m", "w"},         {"0", nullopt, "m"},   {"", nullopt, "m"},    {"A", nullopt, "m"},
      {"a0", "b", "5"},
  };
  for (const Case& c : cases) {
    optional<std::string_view> lo, hi;
    if (c.lower) lo = *c.lower;
    if (c.upper) hi = *c.upper;
    EXPECT_EQ(rank::between(lo, hi), c.want) << c.lower.value_or("absent") << " " << c.upper.value_or("absent");
  }
}

// Going up halves the distance to 36 (22, 29, 32, 34, 35), then the key grows: "z" is followed by
// "zm". Going down halves the digit (22, 11, 5, 2, 1), then a "0" is put in front of a new "m".
TEST(StoreRank, AfterAndBeforeSequences) {
  std::vector<string> up{"m"};
  for (int i = 0; i < 10; ++i) up.push_back(rank::after(up.back()));
  EXPECT_EQ(up, (std::vector<string>{"m", "t", "w", "y", "z", "zm", "zt", "zw", "zy", "zz", "zzm"}));
  std::vector<string> down{"m"};
  for (int i = 0; i < 10; ++i) down.push_back(rank::before(down.back()));
  EXPECT_EQ(down, (std::vector<string>{"m", "b", "5", "2", "1", "0m", "0b", "05", "02", "01", "00m"}));
  EXPECT_EQ(rank::before("z5"), "h");
  EXPECT_EQ(rank::before("3"), "1");
  EXPECT_EQ(rank::before("00m"), "00b");
  // The step is taken at the last digit: "a" stays, and 5 goes halfway to 36, which is 20, "k".
  EXPECT_EQ(rank::after("a5"), "ak");
  // Squeezing just above m, each result the next upper bound.
  std::vector<string> squeeze;
  string hi = "n";
  for (int i = 0; i < 7; ++i) {
    hi = rank::between(std::string_view("m"), std::string_view(hi));
    squeeze.push_back(hi);
  }
  EXPECT_EQ(squeeze, (std::vector<string>{"mm", "mb", "m5", "m2", "m1", "m0m", "m0b"}));
}

TEST(StoreRank, LongKeysFromPeersNeedNoDeepCalls) {
  // One call per leading zero would mean 200,000 nested calls and could exhaust the stack.
  const string low(200'000, '0');
  const string key = low + "1";
  const string below = rank::between(nullopt, std::string_view(key));
  EXPECT_TRUE(rank::is_valid(below));
  EXPECT_LT(below, key);
  // The final "1" leaves no room below it, so it becomes "0m", one character longer.
  EXPECT_EQ(below.size(), key.size() + 1);
}

TEST(StoreRank, ValueOfEveryByte) {
  // Covers bytes from 128 up, which are negative where char is signed and must not be used as an
  // index as they are.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const auto pos = rank::ALPHABET.find(c);
    if (pos == std::string_view::npos) {
      EXPECT_EQ(rank::value(c), nullopt) << b;
    } else {
      EXPECT_EQ(rank::value(c), static_cast<int>(pos)) << b;
    }
  }
}

// Every pair of valid keys of up to two characters: the result is valid and, when the lower
// key sorts first, strictly between; otherwise after the lower key.
TEST(StoreRank, BetweenOverAllShortKeys) {
  std::vector<string> keys;
  for (char a : rank::ALPHABET) {
    // A valid key does not end in '0', since nothing could be placed between "a" and "a0".
    if (a != '0') keys.push_back(string(1, a));
    for (char b : rank::ALPHABET)
      if (b != '0') keys.push_back(string{a, b});
  }
  ASSERT_EQ(keys.size(), 35u + 36u * 35u);
  std::size_t failures = 0;
  for (const string& lo : keys) {
    const string above = rank::between(std::string_view(lo), nullopt);
    const string below = rank::between(nullopt, std::string_view(lo));
    if (!rank::is_valid(above) || !(lo < above) || !rank::is_valid(below) || !(below < lo)) ++failures;
    for (const string& hi : keys) {
      const string r = rank::between(std::string_view(lo), std::string_view(hi));
      const bool fits = lo < hi ? (lo < r && r < hi) : (lo < r);
      if (!rank::is_valid(r) || !fits) {
        // The limit keeps a broken algorithm from printing over a million lines; further failures
        // are still counted.
        if (++failures < 10) ADD_FAILURE() << lo << " " << hi << " -> " << r;
      }
    }
  }
  EXPECT_EQ(failures, 0u);
}
