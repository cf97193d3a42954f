/*
 * Tests the typed readers that turn a json::Value into C++ fields and records, above all the exact
 * error texts. Small records get a RecordReader built from chained field and optional calls,
 * wrapped in a function that takes a Value and returns a Result. A function of that shape can
 * itself be a field reader, which is how Outer nests a RangeRecord. Inputs that stand for command
 * arguments pass through arg(), which sorts members and drops repeats; those that stand for stored
 * files are read as parsed. failure() reduces any result to text for the comparisons.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "json/json.hpp"
#include "json/read.hpp"

using namespace ostrane;
using json::Value;

namespace {

// Shaped like the verse range argument: two required signed 32-bit fields.
struct RangeRecord {
  std::int32_t start = 0;
  std::int32_t end = 0;
};

Result<RangeRecord> read_range(const Value& v) {
  // The reader is built on the first call and shared by later ones. The name given here, not the
  // C++ type name, appears in messages, and the order of the field calls fixes both the positions
  // in the array form and which missing field is reported first.
  static const json::RecordReader<RangeRecord> reader =
      json::RecordReader<RangeRecord>("VerseRangeArgs")
          .field("startVerseId", &RangeRecord::start, json::read_i32)
          .field("endVerseId", &RangeRecord::end, json::read_i32);
  return reader.read(v);
}

// Mixes required and optional fields: id and offset may be null or left out, while name, on and
// data must be present.
struct Mixed {
  std::optional<std::string> id;
  std::string name;
  std::optional<std::uint32_t> offset;
  bool on = false;
  std::vector<std::uint8_t> data;
};

Result<Mixed> read_mixed(const Value& v) {
  // In the array form these calls give the positions id 0, name 1, offset 2, on 3, data 4.
  static const json::RecordReader<Mixed> reader =
      json::RecordReader<Mixed>("Mixed")
          .optional("id", &Mixed::id, json::read_optional_string)
          .field("name", &Mixed::name, json::read_string)
          .optional("offset", &Mixed::offset, json::read_optional_u32)
          .field("on", &Mixed::on, json::read_bool)
          .field("data", &Mixed::data, json::read_bytes);
  return reader.read(v);
}

struct Outer {
  RangeRecord range;
};

Result<Outer> read_outer(const Value& v) {
  // read_range is passed as the field reader, so errors inside the range come out with its own
  // record name, VerseRangeArgs.
  static const json::RecordReader<Outer> reader =
      json::RecordReader<Outer>("Outer").field("range", &Outer::range, read_range);
  return reader.read(v);
}

// Has a single field, so that the singular "1 element" in the length message is covered.
struct One {
  std::uint8_t b = 0;
};

Result<One> read_one(const Value& v) {
  static const json::RecordReader<One> reader =
      json::RecordReader<One>("One").field("b", &One::b, json::read_u8);
  return reader.read(v);
}

// Command arguments reach the readers in canonical order.
Value arg(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  // A text that does not parse has already been recorded as a test failure; a null Value then lets
  // the caller go on without touching the missing result.
  return v ? json::canonical_object_order(*v) : Value();
}

// Success becomes "(read)", so an input that is accepted by mistake fails the comparison with the
// expected message.
template <class T>
std::string failure(const Result<T>& r) {
  if (r) return "(read)";
  EXPECT_EQ(r.error().kind(), Error::Kind::Json);
  return r.error().detail();
}

}  // namespace

TEST(JsonRead, DescriptionsOfValues) {
  struct Case { const char* json; const char* description; };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"0", "integer `0`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"5.0", "floating point `5.0`"},
      {"-0", "floating point `-0.0`"},
      {"0.1", "floating point `0.1`"},
      {"1e3", "floating point `1000.0`"},
      {"1.5e-7", "floating point `0.00000015`"},
      {"1e21", "floating point `1000000000000000000000.0`"},
      {"\"a\\\"b\\\\c\"", "string \"a\\\"b\\\\c\""},
      {"\"t\\tr\\rn\\n\"", "string \"t\\tr\\rn\\n\""},
      {"\"\\u0000\\u0001\\u007f\"", "string \"\\0\\u{1}\\u{7f}\""},
      {"\"\\u00e9/\"", "string \"\xc3\xa9/\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.json);
    ASSERT_TRUE(v) << c.json;
    EXPECT_EQ(json::describe(*v), c.description) << c.json;
  }
}

TEST(JsonRead, NameLists) {
  // The wording depends on the count: one name stands alone, two are joined by "or", and three are
  // listed after "one of".
  const std::array<std::string_view, 1> one{"a"};
  const std::array<std::string_view, 2> two{"canonical", "relevance"};
  const std::array<std::string_view, 3> three{"verse", "chapter", "book"};
  EXPECT_EQ(json::name_list(one), "`a`");
  EXPECT_EQ(json::name_list(two), "`canonical` or `relevance`");
  EXPECT_EQ(json::name_list(three), "one of `verse`, `chapter`, `book`");
}

TEST(JsonRead, RecordRules) {
  struct Case { const char* json; const char* message; };
  // A value of the wrong kind is an "invalid type"; an integer that does not fit is an "invalid
  // value", so 2147483648 is one but 5.0 is the other. Array elements are read before surplus ones
  // are noticed, so ["x", 8, 9] complains about "x" and not about its length. With both fields
  // wrong, "b" is reported because arg() sorts endVerseId ahead of startVerseId. Key names are
  // matched with case, so StartVerseId does not fill the field.
  const Case cases[] = {
      {"{}", "missing field `startVerseId`"},
      {R"({"endVerseId": 5})", "missing field `startVerseId`"},
      {R"({"startVerseId": 1})", "missing field `endVerseId`"},
      {"[]", "invalid length 0, expected struct VerseRangeArgs with 2 elements"},
      {"[7]", "invalid length 1, expected struct VerseRangeArgs with 2 elements"},
      {"[7, 8, 9]", "invalid length 3, expected fewer elements in array"},
      {"[\"x\", 8, 9]", "invalid type: string \"x\", expected i32"},
      {"\"1..2\"", "invalid type: string \"1..2\", expected struct VerseRangeArgs"},
      {"null", "invalid type: null, expected struct VerseRangeArgs"},
      {"3", "invalid type: integer `3`, expected struct VerseRangeArgs"},
      {R"({"startVerseId": 5.0, "endVerseId": 1})", "invalid type: floating point `5.0`, expected i32"},
      {R"({"startVerseId": 2147483648, "endVerseId": 1})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"startVerseId": -2147483649, "endVerseId": 1})",
       "invalid value: integer `-2147483649`, expected i32"},
      {R"({"startVerseId": "a", "endVerseId": "b"})", "invalid type: string \"b\", expected i32"},
      {R"({"StartVerseId": 1, "endVerseId": 2})", "missing field `startVerseId`"},
      {R"({"startVerseId": null, "endVerseId": 2})", "invalid type: null, expected i32"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(read_range(arg(c.json))), c.message) << c.json;

  struct Good { const char* json; std::int32_t start, end; };
  // Covers what is accepted: the array form in field order, both ends of the 32-bit range, and an
  // unknown key whose value is skipped whatever it holds.
  const Good good[] = {
      {"[7, 8]", 7, 8},
      {R"({"startVerseId": -2147483648, "endVerseId": 2147483647})", INT32_MIN, INT32_MAX},
      {R"({"startVerseId": 1, "endVerseId": 2, "x": [{}]})", 1, 2},
      {R"({"startVerseId": 1, "endVerseId": 2, "startVerseId": 3})", 3, 2},  // canonical order: last wins
  };
  for (const auto& g : good) {
    auto r = read_range(arg(g.json));
    ASSERT_TRUE(r) << g.json << ": " << r.error().detail();
    EXPECT_EQ(r->start, g.start);
    EXPECT_EQ(r->end, g.end);
  }
}

TEST(JsonRead, DocumentOrderValuesSeeDuplicates) {
  // Readers of stored files get the members as written, repeats included.
  auto v = json::parse(R"({"startVerseId": 1, "endVerseId": 2, "startVerseId": 3})");
  ASSERT_TRUE(v);
  // The same text goes through arg() in the test above and reads as 3 and 2, because the repeat is
  // gone before the reader sees it. Here the repeat itself is the error.
  EXPECT_EQ(failure(read_range(*v)), "duplicate field `startVerseId`");
  // Document order decides which fault is met first.
  auto w = json::parse(R"({"startVerseId": "a", "endVerseId": "b"})");
  ASSERT_TRUE(w);
  EXPECT_EQ(failure(read_range(*w)), "invalid type: string \"a\", expected i32");
  // A duplicate of a key the record does not have is skipped like the key.
  auto x = json::parse(R"({"x": 1, "x": 2, "startVerseId": 1, "endVerseId": 2})");
  ASSERT_TRUE(x);
  EXPECT_TRUE(read_range(*x));
}

TEST(JsonRead, OptionalAndOtherFieldTypes) {
  struct Case { const char* json; const char* message; };
  // Leaving out id and offset is no error, but a null name is, since name is required. Bytes are
  // taken from an array of numbers and not from a string, and reading stops at the first bad one,
  // so [0,-1,300] reports -1. An array of four stops short of data, the required fifth field, and
  // six elements are one too many.
  const Case cases[] = {
      {R"({"name":"n","on":true})", "missing field `data`"},
      {R"({"name":"n","data":[]})", "missing field `on`"},
      {R"({"name":null,"on":true,"data":[]})", "invalid type: null, expected a string"},
      {R"({"id":5,"name":"n","on":true,"data":[]})", "invalid type: integer `5`, expected a string"},
      {R"({"name":"n","on":1,"data":[]})", "invalid type: integer `1`, expected a boolean"},
      {R"({"name":"n","on":true,"data":"AAE="})", "invalid type: string \"AAE=\", expected a sequence"},
      {R"({"name":"n","on":true,"data":[0,256]})", "invalid value: integer `256`, expected u8"},
      {R"({"name":"n","on":true,"data":[0,-1,300]})", "invalid value: integer `-1`, expected u8"},
      {R"({"name":"n","on":true,"data":[1.0]})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"name":"n","on":true,"data":[],"offset":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"name":"n","on":true,"data":[],"offset":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"name":"n","on":true,"data":[],"offset":"1"})", "invalid type: string \"1\", expected u32"},
      {R"([null,"n",null,true])", "invalid length 4, expected struct Mixed with 5 elements"},
      {R"([null,"n",null,true,[],0])", "invalid length 6, expected fewer elements in array"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(read_mixed(arg(c.json))), c.message) << c.json;

  auto a = read_mixed(arg(R"({"name":"n","on":true,"data":[0,1,255]})"));
  ASSERT_TRUE(a) << a.error().detail();
  EXPECT_EQ(a->id, std::nullopt);
  EXPECT_EQ(a->offset, std::nullopt);
  EXPECT_EQ(a->data, (std::vector<std::uint8_t>{0, 1, 255}));

  // A null id gives the same nullopt as the missing id above. 4294967295 is the highest offset
  // that fits 32 bits.
  auto b = read_mixed(arg(R"({"id":null,"name":"","on":false,"data":[],"offset":4294967295})"));
  ASSERT_TRUE(b) << b.error().detail();
  EXPECT_EQ(b->id, std::nullopt);
  EXPECT_EQ(b->offset, std::optional<std::uint32_t>(4294967295u));

  // The array form fills the fields by position, so 7 lands in offset and [9] in data.
  auto c = read_mixed(arg(R"(["x","n",7,true,[9]])"));
  ASSERT_TRUE(c) << c.error().detail();
  EXPECT_EQ(c->id, std::optional<std::string>("x"));
  EXPECT_EQ(c->offset, std::optional<std::uint32_t>(7));
  EXPECT_EQ(c->data, std::vector<std::uint8_t>{9});
}

TEST(JsonRead, NestedRecordsAndSingleFieldCounts) {
  // The message names the inner field alone; nothing is added about the outer field it was found
  // in.
  EXPECT_EQ(failure(read_outer(arg(R"({"range":{"startVerseId":1}})"))), "missing field `endVerseId`");
  EXPECT_EQ(failure(read_outer(arg(R"({"range":"r"})"))),
            "invalid type: string \"r\", expected struct VerseRangeArgs");
  // The array form nests: the outer array holds one element for range, and that element, [1,2],
  // gives start 1 and end 2.
  auto o = read_outer(arg(R"([[1,2]])"));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->range.end, 2);
  EXPECT_EQ(failure(read_one(arg("[]"))), "invalid length 0, expected struct One with 1 element");
}

TEST(JsonRead, IntegerWidths) {
  // A null message means the value must be accepted.
  struct Case { const char* json; int which; const char* message; };
  // which: 0 u8, 1 u16, 2 u32, 3 i32, 4 i64, 5 u64
  const Case cases[] = {
      {"255", 0, nullptr},        {"256", 0, "invalid value: integer `256`, expected u8"},
      {"65535", 1, nullptr},      {"65536", 1, "invalid value: integer `65536`, expected u16"},
      {"-1", 1, "invalid value: integer `-1`, expected u16"},
      {"4294967295", 2, nullptr}, {"true", 2, "invalid type: boolean `true`, expected u32"},
      {"-2147483648", 3, nullptr}, {"[]", 3, "invalid type: sequence, expected i32"},
      {"-9223372036854775808", 4, nullptr},
      {"9223372036854775808", 4, "invalid value: integer `9223372036854775808`, expected i64"},
      {"18446744073709551615", 5, nullptr}, {"-1", 5, "invalid value: integer `-1`, expected u64"},
      {"{}", 5, "invalid type: map, expected u64"},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.json);
    ASSERT_TRUE(v);
    std::string got;
    // The readers return results of different types, so they cannot share one table of function
    // pointers; failure() brings them all to a string.
    switch (c.which) {
      case 0: got = failure(json::read_u8(*v)); break;
      case 1: got = failure(json::read_u16(*v)); break;
      case 2: got = failure(json::read_u32(*v)); break;
      case 3: got = failure(json::read_i32(*v)); break;
      case 4: got = failure(json::read_i64(*v)); break;
      default: got = failure(json::read_u64(*v)); break;
    }
    EXPECT_EQ(got, c.message ? c.message : "(read)") << c.json << " as " << c.which;
  }
  // The table shows only that a value is accepted; these two lines check that it also arrives
  // unchanged.
  EXPECT_EQ(*json::read_u8(Value::uinteger(200)), 200);
  EXPECT_EQ(*json::read_i64(Value::integer(INT64_MIN)), INT64_MIN);
}

TEST(JsonRead, UnitEnumeration) {
  enum class Order { Canonical, Relevance };
  // The position of a name selects the enumerator, so the list must keep the order of Order:
  // "relevance" is index 1, which is Order::Relevance.
  static constexpr std::array<std::string_view, 2> names{"canonical", "relevance"};
  struct Case { const char* json; const char* message; };
  // A variant may be a string or an object with one key whose value is null. The name is checked
  // before that value, so {"x": 1} reports the unknown name, while {"relevance": 1} has a known
  // name and is refused for the 1. Names are matched with case, and an object with no key or two
  // keys is refused as a whole.
  const Case cases[] = {
      {R"({"relevance": 1})", "invalid type: integer `1`, expected unit"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"relevance": null, "canonical": null})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"\"Relevance\"", "unknown variant `Relevance`, expected `canonical` or `relevance`"},
      {R"({"x": 1})", "unknown variant `x`, expected `canonical` or `relevance`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(json::read_unit_enum<Order>(arg(c.json), names)), c.message) << c.json;
  }
  EXPECT_EQ(*json::read_unit_enum<Order>(arg("\"relevance\""), names), Order::Relevance);
  EXPECT_EQ(*json::read_unit_enum<Order>(arg(R"({"relevance": null})"), names), Order::Relevance);
  EXPECT_EQ(*json::read_unit_enum<Order>(arg(R"({"canonical": null})"), names), Order::Canonical);
}
