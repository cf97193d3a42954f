/*
 * Fixes the exact behaviour of json::parse: the class given to a number, the wording and position
 * of errors, string decoding, member order, the nesting limit and the accepted white space. Most
 * tests run a table of inputs and name the input when a row fails. Inputs that must fail go
 * through parse_error, or parse_error_with when options are needed, which reduce the result to its
 * detail text. The canonical ordering applied after parsing is covered here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/json.hpp"

using namespace ostrane;
using json::Value;

namespace {

// An input that parses by mistake gives "(parsed)", which then shows up as a mismatch in the
// caller's comparison. The error kind is checked here, so the tables need only the text.
std::string parse_error(std::string_view text) {
  auto r = json::parse(text);
  if (r) return "(parsed)";
  EXPECT_EQ(r.error().kind(), Error::Kind::Json);
  return r.error().detail();
}

// Used where the depth limit is lowered; the kind of error is not looked at.
std::string parse_error_with(std::string_view text, json::ParseOptions options) {
  auto r = json::parse(text, options);
  return r ? "(parsed)" : r.error().detail();
}

}  // namespace

TEST(JsonParse, NumbersKeepTheirExactClass) {
  struct Case { const char* text; Value::Type type; };
  // A non-negative integer that fits 64 bits is UInt and a negative one that fits is Int; the rest
  // is Float. So 18446744073709551615 (2^64 - 1) is UInt and one more is Float. A fraction or
  // exponent makes a Float even when the value is whole, as in 5.0 and 1e3. -0 is a Float because
  // an integer could not keep its sign.
  const Case cases[] = {
      {"0", Value::Type::UInt},
      {"18446744073709551615", Value::Type::UInt},
      {"18446744073709551616", Value::Type::Float},
      {"-1", Value::Type::Int},
      {"-9223372036854775808", Value::Type::Int},
      {"-9223372036854775809", Value::Type::Float},
      {"-0", Value::Type::Float},
      {"5.0", Value::Type::Float},
      {"1e3", Value::Type::Float},
      {"1E+2", Value::Type::Float},
      {"0.5", Value::Type::Float},
      {"1e-400", Value::Type::Float},
  };
  for (const auto& c : cases) {
    auto r = json::parse(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().detail();
    EXPECT_EQ(r->type(), c.type) << c.text;
  }
  EXPECT_EQ(json::parse("18446744073709551615")->as_u64(), UINT64_MAX);
  EXPECT_EQ(json::parse("-9223372036854775808")->as_i64(), INT64_MIN);
  EXPECT_EQ(json::parse("-42")->as_i64(), -42);
  EXPECT_EQ(json::parse("18446744073709551616")->as_f64(), 18446744073709551616.0);
  // -2^63 - 1 has no exact double; the nearest one is -2^63, so the literal ends in 808 and not
  // 809.
  EXPECT_EQ(json::parse("-9223372036854775809")->as_f64(), -9223372036854775808.0);
  EXPECT_TRUE(std::signbit(json::parse("-0")->as_f64()));
  EXPECT_EQ(json::parse("1e3")->as_f64(), 1000.0);
  EXPECT_EQ(json::parse("0.1")->as_f64(), 0.1);  // correctly rounded
  // This value lies just below the smallest normal double, 2.2250738585072014e-308, where a
  // careless conversion can round wrongly.
  EXPECT_EQ(json::parse("2.2250738585072011e-308")->as_f64(), 2.2250738585072011e-308);
  // Too small a number becomes zero with its sign kept, whereas too large a one, such as 1e400, is
  // an error in the next test.
  EXPECT_EQ(json::parse("1e-400")->as_f64(), 0.0);
  EXPECT_TRUE(std::signbit(json::parse("-1e-400")->as_f64()));
}

TEST(JsonParse, ErrorsNameWhatAndWhere) {
  // Columns count from 1 and point at the character that broke the rule, so in "1234x" it is
  // column 5. When the input ends too early they give the last character read: "[1" reports column
  // 2, and empty input reports column 0.
  struct Case { const char* text; const char* message; };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"1234x", "trailing characters at line 1 column 5"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\"a\":1}}", "trailing characters at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\ud800", "EOF while parsing a string at line 1 column 7"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\xff" "b\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},  // encoded surrogate
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},      // overlong
      {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,\n2,\n]", "trailing comma at line 3 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"fals3", "expected ident at line 1 column 5"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1ex", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1e99999]", "number out of range at line 1 column 9"},
      {",", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"'a'", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << "input: " << c.text;
}

TEST(JsonParse, StringsDecodeEscapesAndKeepNul) {
  // The expected value is a std::string built with an explicit length where it holds a NUL, since
  // a plain C string would end there.
  struct Case { std::string text; std::string value; };
  const Case cases[] = {
      {"\"\\u0000\"", std::string("\0", 1)},
      {"\"a\\u0000b\"", std::string("a\0b", 3)},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
      {"\"\\u00e9\\u00E9\"", "\xc3\xa9\xc3\xa9"},
      {"\"\\ud83d\\ude00\"", "\xf0\x9f\x98\x80"},
      {"\"\\uDBFF\\uDFFF\"", "\xf4\x8f\xbf\xbf"},
      {"\"\\u2028\"", "\xe2\x80\xa8"},
      {"\"\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\x7f\"", "\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\x7f"},
      {"\"\"", ""},
  };
  for (const auto& c : cases) {
    auto r = json::parse(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error().detail();
    ASSERT_TRUE(r->is_string());
    EXPECT_EQ(r->as_string(), c.value) << c.text;
  }
}

TEST(JsonParse, ObjectsKeepDocumentOrderAndDuplicates) {
  auto r = json::parse(" { \"b\" : 1 , \"a\" : [true, false, null] , \"b\" : {\"\": \"x\"} } ");
  ASSERT_TRUE(r) << r.error().detail();
  const auto& members = r->as_object();
  // Parsing keeps both "b" members, so the count is three; dropping repeats is left to
  // canonical_object_order or to the reader.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "b");
  EXPECT_EQ(members[0].second, Value::uinteger(1));
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[1].second, Value(json::Array{Value(true), Value(false), Value()}));
  EXPECT_EQ(members[2].first, "b");
  // An empty key is an ordinary key and can be found.
  EXPECT_EQ(*members[2].second.find(""), Value("x"));
  EXPECT_EQ(*r->find("b"), Value::uinteger(1));  // find gives the first
  EXPECT_EQ(r->find("c"), nullptr);
}

TEST(JsonParse, CanonicalOrderKeepsTheLastOfEachKeySortedByBytes) {
  auto r = json::parse(
      R"({"b":1,"a":2,"b":3,"\u00e9":4,"B":5,"ab":{"z":1,"y":2,"z":3},"l":[{"q":1,"p":2}]})");
  ASSERT_TRUE(r) << r.error().detail();
  auto expected = json::parse(
      R"({"B":5,"a":2,"ab":{"y":2,"z":3},"b":3,"l":[{"p":2,"q":1}],"\u00e9":4})");
  ASSERT_TRUE(expected);
  EXPECT_EQ(json::canonical_object_order(*r), *expected);
  // A value that is not a container comes back unchanged.
  EXPECT_EQ(json::canonical_object_order(Value("s")), Value("s"));
}

TEST(JsonParse, NestingIsLimitedWithoutDeepRecursion) {
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  // 128 levels are allowed; the opening bracket of level 129 is refused, which is why the column
  // is 129.
  EXPECT_TRUE(json::parse(nested(128)));
  EXPECT_EQ(parse_error(nested(129)), "recursion limit exceeded at line 1 column 129");
  // A million brackets fail at the same one as 129 do, so input of this size cannot drive the
  // parser deeper than the limit.
  EXPECT_EQ(parse_error(std::string(1000000, '[')), "recursion limit exceeded at line 1 column 129");

  std::string objects;
  // One level is the five characters {"a": so 128 levels fill 640 columns and the next brace
  // stands in column 641.
  for (int i = 0; i < 1000000; ++i) objects += "{\"a\":";
  EXPECT_EQ(parse_error(objects), "recursion limit exceeded at line 1 column 641");

  std::string mixed;
  // Objects and arrays share one count: 64 pairs make exactly 128 levels, the most that is
  // accepted.
  for (int i = 0; i < 64; ++i) mixed += "{\"k\":[";
  mixed += "1";
  for (int i = 0; i < 64; ++i) mixed += "]}";
  EXPECT_TRUE(json::parse(mixed));
  json::ParseOptions shallow;
  // With a limit of 2 the third bracket, in column 3, is refused, while [[1]] just fits.
  shallow.max_depth = 2;
  EXPECT_EQ(parse_error_with("[[[1]]]", shallow), "recursion limit exceeded at line 1 column 3");
  EXPECT_TRUE(json::parse("[[1]]", shallow));
}

TEST(JsonParse, WhiteSpaceIsOnlyTheFourJsonCharacters) {
  EXPECT_TRUE(json::parse(" \t\r\n[ 1 ,\t2 ]\n"));
  // A form feed is white space to the C library but not to JSON. A no-break space after a value is
  // trailing content, reported at the first of its two bytes.
  EXPECT_EQ(parse_error("\f1"), "expected value at line 1 column 1");
  EXPECT_EQ(parse_error("1\xc2\xa0"), "trailing characters at line 1 column 2");
}
