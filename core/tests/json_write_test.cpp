/*
 * Checks JSON writing against exact expected text, and in most tests also parses the written text
 * back. append_escaped adds one quoted string to a buffer, Writer builds a document through
 * chained calls, and to_string writes a whole Value tree in compact or pretty style. Reading back
 * matters because a text can look right and still lose a value's type, sign or content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "json/json.hpp"

using namespace ostrane;
using json::Value;
using json::Writer;

TEST(JsonWrite, StringsAreEscapedExactly) {
  struct Case { std::string text; std::string json; };
  // The NUL case passes an explicit length, because a std::string built from the bare literal
  // would stop at the NUL and test an empty string instead. Control bytes without a short escape
  // become four lowercase hex digits, 0x0b giving 000b, while 0x7f, the slash and multi-byte UTF-8
  // pass through unchanged.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"\"", "\"\\\"\""},
      {"\\", "\"\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\x01\x0b\x1f", "\"\\u0001\\u000b\\u001f\""},
      {"/", "\"/\""},
      {"\x7f", "\"\x7f\""},
      {"\xc3\xa9", "\"\xc3\xa9\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\"\xe2\x80\xa8\xe2\x80\xa9\""},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"say \"hi\"\t\x01\x7f\xc3\xa9", "\"say \\\"hi\\\"\\t\\u0001\x7f\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    std::string out;
    json::append_escaped(out, c.text);
    EXPECT_EQ(out, c.json);
    auto back = json::parse(out);
    ASSERT_TRUE(back) << out;
    EXPECT_EQ(back->as_string(), c.text);
  }
}

TEST(JsonWrite, InvalidUtf8NeverReachesTheOutput) {
  struct Case { std::string text; std::string json; };
  // A broken sequence becomes U+FFFD, the bytes ef bf bd. A cut-off character gives one
  // replacement and not one per byte: f0 9f 98 lacks its fourth byte and turns into a single
  // U+FFFD. The literal with ff is split in two because the letter b would otherwise count as
  // another hex digit.
  const Case cases[] = {
      {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
      {"\xc3", "\"\xef\xbf\xbd\""},
      {"\"\x80\"", "\"\\\"\xef\xbf\xbd\\\"\""},
      {"\xc3\xa9\xf0\x9f\x98", "\"\xc3\xa9\xef\xbf\xbd\""},
  };
  for (const auto& c : cases) {
    // The leading bracket shows that append_escaped keeps what the buffer already holds; substr(1)
    // drops it again before parsing.
    std::string out = "[";
    json::append_escaped(out, c.text);
    EXPECT_EQ(out, "[" + c.json);
    EXPECT_TRUE(json::parse(out.substr(1)));
  }
}

TEST(JsonWrite, FloatsAreShortestRoundTripWithPointZero) {
  struct Case { double v; const char* json; };
  // Plain digits are expected at 1e15 and 0.00001, an exponent at 1e16 and 1e-6. A whole number in
  // plain digits gets .0, since a bare 5 would read back as an integer and fail is_float below.
  const Case cases[] = {
      {5.0, "5.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {1e300, "1e300"},
      {0.00001, "0.00001"},
      {0.000012, "0.000012"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {18446744073709551616.0, "1.8446744073709552e19"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    Writer w;
    w.floating(c.v);
    EXPECT_EQ(w.str(), c.json);
    auto back = json::parse(w.str());
    ASSERT_TRUE(back && back->is_float()) << w.str();
    EXPECT_EQ(back->as_f64(), c.v);
    // -0.0 == 0.0 holds, so the comparison above can't notice a lost minus sign.
    EXPECT_EQ(std::signbit(back->as_f64()), std::signbit(c.v));
  }
}

TEST(JsonWrite, CompactHasNoWhiteSpaceAndKeepsMemberOrder) {
  Writer w;
  w.begin_object()
      .key("z").integer(-5)
      .key("a").uinteger(UINT64_MAX)
      .key("list").begin_array().boolean(true).null().string("x y").end_array()
      .key("empty").begin_array().end_array()
      .key("obj").begin_object().end_object()
      .key("raw").raw("{\"k\":[1,2]}")
      .key("i").integer(INT64_MIN)
      .end_object();
  EXPECT_EQ(w.str(),
            "{\"z\":-5,\"a\":18446744073709551615,\"list\":[true,null,\"x y\"],\"empty\":[],\"obj\":{},"
            "\"raw\":{\"k\":[1,2]},\"i\":-9223372036854775808}");
  EXPECT_EQ(json::to_string(Value::integer(0)), "0");
  EXPECT_EQ(json::to_string(Value()), "null");
}

TEST(JsonWrite, PrettyUsesTwoSpacesAndNoTrailingNewline) {
  auto v = json::parse(R"({"a":[1,{"b":null}],"c":{},"d":[],"e":{"f":"g"}})");
  ASSERT_TRUE(v);
  // Empty containers stay on one line as {} and [], even when nested, while a filled one puts each
  // element on its own line.
  EXPECT_EQ(json::to_string(*v, Writer::Style::Pretty),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {\n"
            "      \"b\": null\n"
            "    }\n"
            "  ],\n"
            "  \"c\": {},\n"
            "  \"d\": [],\n"
            "  \"e\": {\n"
            "    \"f\": \"g\"\n"
            "  }\n"
            "}");
  EXPECT_EQ(json::to_string(Value::array(), Writer::Style::Pretty), "[]");
  EXPECT_EQ(json::to_string(Value("x"), Writer::Style::Pretty), "\"x\"");
}

TEST(JsonWrite, ParsedDocumentsWriteBackAndReadEqual) {
  const char* docs[] = {
      R"({"b":1,"a":[1,-2,3.5,-0.0,1e100,true,false,null],"b":"dup"})",
      R"(["\u0000\u001f\"\\\/", "\ud83d\ude00", "\u2028", "", {"":{}}])",
      R"([18446744073709551615,-9223372036854775808,18446744073709551616,1e-99999999999999999999999,0e999999999999999999999999,123456789012345678901234567890.5])",
  };
  for (const char* doc : docs) {
    auto v = json::parse(doc);
    ASSERT_TRUE(v) << doc << ": " << v.error().detail();
    for (auto style : {Writer::Style::Compact, Writer::Style::Pretty}) {
      const std::string text = json::to_string(*v, style);
      auto again = json::parse(text);
      ASSERT_TRUE(again) << text;
      EXPECT_EQ(*again, *v) << text;
      // Writing the reread value must give the same text again, which catches changes in layout or
      // number form that value equality would let through.
      EXPECT_EQ(json::to_string(*again, style), text);
    }
  }
  // The exponent makes 1e3 a float although it is whole, so it is written as 1000.0, while 1 stays
  // an integer.
  EXPECT_EQ(json::to_string(*json::parse(" [ 1 , \"\\u00e9\" , {\"a\" : 1e3} ] ")), "[1,\"\xc3\xa9\",{\"a\":1000.0}]");
}

TEST(JsonWrite, BuiltValuesCompareByContent) {
  Value v;
  // A default Value is null; the first add turns it into an object, as the first push below turns
  // one into an array.
  v.add("a", Value::integer(3)).add("b", Value(json::Array{Value("x")}));
  EXPECT_EQ(json::to_string(v), "{\"a\":3,\"b\":[\"x\"]}");
  // Signed and unsigned integers compare by number, but an integer never equals a float or a
  // boolean of the same value here.
  EXPECT_EQ(Value::integer(3), Value::uinteger(3));
  EXPECT_NE(Value::integer(-3), Value::floating(-3.0));
  EXPECT_NE(Value::uinteger(1), Value(true));
  Value list;
  list.push(Value()).push(Value("s"));
  EXPECT_EQ(json::to_string(list), "[null,\"s\"]");
}
