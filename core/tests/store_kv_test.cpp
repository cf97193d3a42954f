// Key-value settings and preference keys.
#include <gtest/gtest.h>

#include <limits>

#include "store_fixture.hpp"
#include "user/kv.hpp"

using namespace ostrane;
using namespace store_test;
namespace kv = ostrane::user::kv;

TEST(StoreKv, NumbersReadOnlyAsWholeDecimalText) {
  // A sign and leading zeros are accepted, but spaces, fractions and exponents are not. Both
  // limits of the 64-bit range parse, and a value one beyond either gives nullopt instead of being
  // clamped or wrapped.
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"42", 42},
      {"+42", 42},
      {"-7", -7},
      {"0", 0},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"007", 7},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"4 2", std::nullopt},
      {"4.0", std::nullopt},
      {" 42", std::nullopt},
      {"42 ", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(kv::parse_i64(text), want) << text;
}

TEST(StoreKv, ReadWriteDeleteAndNumbers) {
  TempDir dir;
  TestClock clock;
  auto store = open_store(dir.file("ostrane.sqlite"), clock);
  ASSERT_TRUE(store);
  EXPECT_EQ(kv::get_kv(*store, "missing"), std::nullopt);
  ASSERT_TRUE(kv::set_kv(*store, "k", "one").ok());
  // A second write to the same key replaces the value instead of failing on the duplicate.
  ASSERT_TRUE(kv::set_kv(*store, "k", "two").ok());
  EXPECT_EQ(kv::get_kv(*store, "k"), "two");
  // An empty text is stored as '' (the column is NOT NULL), also from a null view.
  ASSERT_TRUE(kv::set_kv(*store, "empty", std::string_view{}).ok());
  EXPECT_EQ(kv::get_kv(*store, "empty"), "");

  ASSERT_TRUE(kv::set_kv_i64(*store, "n", -7).ok());
  // Numbers are kept as plain decimal text, so either reader can fetch them.
  EXPECT_EQ(kv::get_kv(*store, "n"), "-7");
  EXPECT_EQ(kv::get_kv_i64(*store, "n"), -7);
  ASSERT_TRUE(kv::set_kv_i64(*store, "z", 0).ok());
  EXPECT_EQ(kv::get_kv(*store, "z"), "0");
  ASSERT_TRUE(kv::set_kv(*store, "t", "4.0").ok());
  // The value is there as text; the number reader returns nullopt, the same answer as for a
  // missing key.
  EXPECT_EQ(kv::get_kv_i64(*store, "t"), std::nullopt);

  ASSERT_TRUE(kv::delete_kv(*store, "k").ok());
  EXPECT_EQ(kv::get_kv(*store, "k"), std::nullopt);
  // Deleting an absent key succeeds, so callers need not look first.
  EXPECT_TRUE(kv::delete_kv(*store, "never-there").ok());

  store->with_conn([](db::Connection& c) {
    auto st = c.prepare("SELECT count(*) FROM kv WHERE key = 'k' OR key = 'n'");
    EXPECT_TRUE(st->step().value());
    // "k" was deleted above and "n" is still stored, so one row matches.
    EXPECT_EQ(st->column_int(0).value(), 1);
    // A value of another storage class reads as none.
    EXPECT_TRUE(c.exec("INSERT INTO kv (key, value) VALUES ('blob', x'00')").ok());
  });
  EXPECT_EQ(kv::get_kv(*store, "blob"), std::nullopt);
  // None of these writes counts as a change, unlike setting or clearing highlights.
  EXPECT_EQ(store->change_count.load(), 0u);
}

TEST(StoreKv, PreferenceKeys) {
  // Covers both length limits, 1 and 64 characters, and shows that a key may end in `.` or `-`.
  const std::string accepted[] = {"theme", "a", "font.", "font-", "reader.font-size2.x", std::string(64, 'k')};
  for (const auto& key : accepted) {
    auto r = kv::check_pref_key(key);
    ASSERT_TRUE(r.ok()) << key;
    // The check returns the key with its prefix added, so "theme" becomes "pref.theme".
    EXPECT_EQ(*r, "pref." + key);
  }
  // A length of 65 is one too many. The first character must be a letter, so a digit, `.` or `-`
  // is refused there though allowed later. Two dots in a row are refused, while a single one at
  // the end passes.
  const std::string refused[] = {"",   std::string(65, 'k'), "1theme", ".theme", "-theme", "Theme", "theMe",
                                 "my theme", "th\xC3\xA9me", "a..b", "a_b"};
  for (const auto& key : refused) {
    auto r = kv::check_pref_key(key);
    ASSERT_FALSE(r.ok()) << key;
    ASSERT_NE(r.error().problem(), nullptr);
    // The problem carries the key as given, without the prefix.
    EXPECT_EQ(*r.error().problem(), user::annotation::Problem::not_a_preference_key(key));
  }
  // An empty key still gets the full message, with nothing between the backticks.
  EXPECT_EQ(kv::check_pref_key("").error().message(),
            "invalid annotation: `` is not a preference key (lowercase letters, digits, `-` and `.`, 1-64 "
            "characters, starting with a letter)");
}
