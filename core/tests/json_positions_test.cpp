/*
 * Checks that parsed values and their keys carry end offsets which position_text turns into line
 * and column, and how accessors and equality behave.
 */
#include <gtest/gtest.h>

#include "json/json.hpp"

using namespace ostrane;

TEST(JsonPositions, ParsedValuesKnowWhereTheyEnd) {
  const std::string text = "{\n  \"a\": [1, null],\n  \"bb\": {\"c\": \"x\"}\n}";
  auto v = json::parse(text).value();
  EXPECT_EQ(v.end_offset(), text.size());
  const json::Value* a = v.find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(json::position_text(text, a->end_offset()), "at line 2 column 16");
  EXPECT_EQ(json::position_text(text, a->key_end_offset()), "at line 2 column 5");
  EXPECT_EQ(json::position_text(text, a->as_array()[1].end_offset()), "at line 2 column 15");
  const json::Value* c = v.find("bb")->find("c");
  EXPECT_EQ(json::position_text(text, c->end_offset()), "at line 3 column 17");
  EXPECT_EQ(json::position_text(text, v.find("bb")->end_offset()), "at line 3 column 18");
}

TEST(JsonPositions, AccessorsOfAnotherKindAreEmpty) {
  const json::Value n = json::Value::integer(-3);
  EXPECT_EQ(n.as_string(), "");
  EXPECT_TRUE(n.as_array().empty());
  // A negative integer asked for as unsigned gives 0, not a wrapped-around large number.
  EXPECT_EQ(n.as_u64(), 0u);
  EXPECT_EQ(n.as_i64(), -3);
  // Positions are not part of equality.
  auto parsed = json::parse(" 5").value();
  EXPECT_EQ(parsed, json::Value::uinteger(5));
}
