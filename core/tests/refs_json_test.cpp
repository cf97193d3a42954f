/*
 * Pins the exact JSON text that the reference types are written as, and the exact values or error
 * texts that come back when JSON is read into them. Writing is checked by three routes (appending
 * to a string, a streaming writer and a value tree), which must agree on the key order. Reading
 * goes from text through parsed() into a value and from there into read_anchor, read_span or
 * read_ref_style, whose error details are compared letter for letter. One test joins the two
 * halves by reading back what compact() produced.
 */
#include "refs/json_forms.hpp"

#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"
#include "refs/parse.hpp"

using namespace ostrane;
using refs::InvalidReason;
using refs::JumpResult;

namespace {

// Starts from a non-empty buffer, so a writer that assigned to the string or cleared it would lose
// the marker and fail the check. The marker is cut off again before the text is returned.
template <class T>
std::string compact(const T& v) {
  std::string out = "<";  // writers append; they never replace what is there
  refs::write_json(out, v);
  EXPECT_EQ(out.substr(0, 1), "<");
  return out.substr(1);
}

// Uses a fresh writer for each call, so take() returns the text of this one value and the style
// can't carry over into another check.
template <class T>
std::string via_writer(const T& v, json::Writer::Style style) {
  json::Writer w(style);
  refs::write_json(w, v);
  return w.take();
}

// The check is EXPECT and not ASSERT because a fatal assertion returns without a value, which a
// function with a result can't do. A bad table text is therefore reported, and a default Value is
// returned instead of dereferencing the failed parse.
json::Value parsed(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

TEST(RefsJson, RangeSpanAnchorForms) {
  EXPECT_EQ(compact(VerseRange{43003016, 43003018}), R"({"start":43003016,"end":43003018})");
  // 4294967295 is the largest 32-bit unsigned value; an offset that passed through a signed 32-bit
  // type would come out as -1.
  EXPECT_EQ(compact(Span{0, 4294967295u}), R"({"startOffset":0,"endOffset":4294967295})");

  const Anchor whole{43003016, "For God \"so\" \\ loved\t\x01\x7f\xc3\xa9", "ab12", std::nullopt};
  // The expected text is pieced together because a raw string literal doesn't process \x escapes.
  // The bytes 7f, c3 and a9 therefore stand in an ordinary literal between two raw ones. The
  // absent span is written as null, not left out.
  const std::string whole_text =
      R"({"verseId":43003016,"quote":"For God \"so\" \\ loved\t\u0001)" "\x7f\xc3\xa9" R"(","contentSha256":"ab12","span":null})";
  EXPECT_EQ(compact(whole), whole_text);

  // The writer doesn't validate the verse id: -1 names no verse and is still written as it stands.
  const Anchor part{-1, "q", "h", Span{2, 7}};
  const std::string part_text = R"({"verseId":-1,"quote":"q","contentSha256":"h","span":{"startOffset":2,"endOffset":7}})";
  EXPECT_EQ(compact(part), part_text);

  // the same writer into a streaming writer, compact and indented
  EXPECT_EQ(via_writer(part, json::Writer::Style::Compact), part_text);
  // Pretty style indents by two spaces per level, puts one space after each colon and ends without
  // a line break.
  EXPECT_EQ(via_writer(part, json::Writer::Style::Pretty),
            "{\n  \"verseId\": -1,\n  \"quote\": \"q\",\n  \"contentSha256\": \"h\",\n  \"span\": {\n"
            "    \"startOffset\": 2,\n    \"endOffset\": 7\n  }\n}");

  // and as a value tree, keys in the same order
  EXPECT_EQ(json::to_string(refs::to_json_value(whole)), whole_text);
  EXPECT_EQ(json::to_string(refs::to_json_value(part)), part_text);
  EXPECT_EQ(json::to_string(refs::to_json_value(VerseRange{1001001, 1001031})), R"({"start":1001001,"end":1001031})");
}

// The outer object names the outcome in "status" and puts its data in "value"; an invalid reason
// repeats that pattern with "kind" and "value", and so do the reasons nested under "tried". In "ph
// 2" the number is a chapter for Philippians, giving 50002001 to 50002030, but a verse for the
// one-chapter Philemon, giving 57001002.
TEST(RefsJson, JumpOutcomes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Jude 1:30", R"({"status":"exact","value":{"range":{"start":65001025,"end":65001025},"clamped":true}})"},
      {"Gen 1", R"({"status":"exact","value":{"range":{"start":1001001,"end":1001031},"clamped":false}})"},
      {"ph 2",
       R"({"status":"ambiguous","value":{"candidates":[)"
       R"({"number":50,"name":"Philippians","refName":"Philippians","abbrev":"Phil","target":{"start":50002001,"end":50002030}},)"
       R"({"number":57,"name":"Philemon","refName":"Philemon","abbrev":"Phlm","target":{"start":57001002,"end":57001002}}]}})"},
      {"Ps 151",
       R"({"status":"invalid","value":{"reason":{"kind":"noSuchChapter","value":{"book":"Psalm","chapter":151,"chapters":150}}}})"},
      {"Gen 99999999999",
       R"({"status":"invalid","value":{"reason":{"kind":"noSuchChapter","value":{"book":"Genesis","chapter":4294967295,"chapters":50}}}})"},
      {"Gen 1:0",
       R"({"status":"invalid","value":{"reason":{"kind":"verseNumbersStartAtOne","value":{"book":"Genesis","chapter":1}}}})"},
      {"Gen 2:5-1", R"({"status":"invalid","value":{"reason":{"kind":"rangeRunsBackwards","value":{"book":"Genesis"}}}})"},
      {"ph 9:1",
       R"({"status":"invalid","value":{"reason":{"kind":"noCandidateFits","value":{"tried":[)"
       R"({"kind":"noSuchChapter","value":{"book":"Philippians","chapter":9,"chapters":4}},)"
       R"({"kind":"noSuchChapter","value":{"book":"Philemon","chapter":9,"chapters":1}}]}}}})"},
  };
  for (const auto& [text, expected] : cases) {
    const auto r = refs::parse::parse_jump(text);
    // parse_jump gives an empty optional for text that is no reference, so this has to stop the
    // test before *r is used.
    ASSERT_TRUE(r) << text;
    EXPECT_EQ(compact(*r), expected) << text;
  }
  EXPECT_EQ(compact(refs::ReferenceSuggestion{"Revelation 3", {66003001, 66003022}}),
            R"({"reference":"Revelation 3","range":{"start":66003001,"end":66003022}})");
}

// One row of the reading table. When anchor is set, reading must succeed with that value and
// message stays null; otherwise reading must fail and message is the expected error detail.
struct ReadCase {
  const char* json;
  std::optional<Anchor> anchor;
  const char* message;
};

TEST(RefsJson, ReadAnchor) {
  // Object keys may come in any order and an unknown key such as "x" is ignored. An absent span
  // and a null span both read as no span. The array form goes by position and needs all four
  // elements, so [1,"q","h"] fails even though its span could have been null. When several fields
  // are absent, the first in record order is named: {"contentSha256":"h"} lacks two and reports
  // verseId.
  const ReadCase cases[] = {
      {R"({"verseId":1001001,"quote":"q","contentSha256":"h"})", Anchor{1001001, "q", "h", {}}, nullptr},
      {R"({"verseId":1001001,"quote":"q","contentSha256":"h","span":null})", Anchor{1001001, "q", "h", {}}, nullptr},
      {R"({"span":{"startOffset":1,"endOffset":3},"contentSha256":"h","quote":"q","verseId":-5})",
       Anchor{-5, "q", "h", Span{1, 3}}, nullptr},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":[1,3],"x":[{}]})", Anchor{1, "q", "h", Span{1, 3}}, nullptr},
      {R"([1,"q","h",null])", Anchor{1, "q", "h", {}}, nullptr},
      {R"([1,"q","h",[0,0]])", Anchor{1, "q", "h", Span{0, 0}}, nullptr},
      {R"({"verseId":1,"contentSha256":"h"})", {}, "missing field `quote`"},
      {R"({"contentSha256":"h"})", {}, "missing field `verseId`"},
      {R"({"verseId":1,"quote":"q"})", {}, "missing field `contentSha256`"},
      {R"({"verseId":1,"verseId":2,"quote":"q","contentSha256":"h"})", {}, "duplicate field `verseId`"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":null,"span":null})", {}, "duplicate field `span`"},
      {R"([1,"q","h"])", {}, "invalid length 3, expected struct Anchor with 4 elements"},
      {R"([])", {}, "invalid length 0, expected struct Anchor with 4 elements"},
      // a longer array is named by the record, like a shorter one
      {R"([1,"q","h",null,5])", {}, "invalid length 5, expected struct Anchor with 4 elements"},
      {R"([1,"q","h",[0,1],"x","y"])", {}, "invalid length 6, expected struct Anchor with 4 elements"},
      {R"([1,"q",5,null,"x"])", {}, "invalid type: integer `5`, expected a string"},  // elements before length
      {R"("x")", {}, "invalid type: string \"x\", expected struct Anchor"},
      {R"(null)", {}, "invalid type: null, expected struct Anchor"},
      {R"({"verseId":2147483648,"quote":"q","contentSha256":"h"})", {}, "invalid value: integer `2147483648`, expected i32"},
      {R"({"verseId":1.0,"quote":"q","contentSha256":"h"})", {}, "invalid type: floating point `1.0`, expected i32"},
      {R"({"verseId":1,"quote":5,"contentSha256":"h"})", {}, "invalid type: integer `5`, expected a string"},
      {R"({"verseId":1,"quote":"q","contentSha256":null})", {}, "invalid type: null, expected a string"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":{"startOffset":1}})", {}, "missing field `endOffset`"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":{"endOffset":1}})", {}, "missing field `startOffset`"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":[1]})", {}, "invalid length 1, expected struct Span with 2 elements"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":[1,2,3]})", {}, "invalid length 3, expected struct Span with 2 elements"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":{"startOffset":-1,"endOffset":2}})", {},
       "invalid value: integer `-1`, expected u32"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":{"startOffset":0,"endOffset":4294967296}})", {},
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"verseId":1,"quote":"q","contentSha256":"h","span":"x"})", {}, "invalid type: string \"x\", expected struct Span"},
  };
  for (const auto& c : cases) {
    auto r = refs::read_anchor(parsed(c.json));
    if (c.anchor) {
      // Both assertions are fatal because the lines after them read the value or the error, and a
      // result holds just one of the two.
      ASSERT_TRUE(r.ok()) << c.json << ": " << r.error().message();
      EXPECT_EQ(*r, *c.anchor) << c.json;
    } else {
      ASSERT_FALSE(r.ok()) << c.json;
      EXPECT_EQ(r.error().kind(), Error::Kind::Json);
      EXPECT_EQ(r.error().detail(), c.message) << c.json;
    }
  }
}

TEST(RefsJson, ReadBackWhatWasWritten) {
  // The span 3 to 9 reaches past the five characters of the quote, so the reader evidently doesn't
  // compare offsets with the text. The second anchor shows that empty strings survive the trip and
  // aren't taken for absent fields.
  for (const Anchor& a : {Anchor{43003016, "a \"b\"", "ff", Span{3, 9}}, Anchor{1, "", "", std::nullopt}}) {
    auto r = refs::read_anchor(parsed(compact(a)));
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(*r, a);
  }
  auto s = refs::read_span(parsed(R"({"endOffset":4,"startOffset":2})"));
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(*s, (Span{2, 4}));
  auto t = refs::read_span(parsed("[2,4]"));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(*t, (Span{2, 4}));
  // Lengths on both sides of the required two must fail. The expected message takes its number
  // from the parsed array, so "[2,4,6]" has to report length 3.
  for (const char* bad : {"[]", "[2]", "[2,4,6]"}) {
    auto r = refs::read_span(parsed(bad));
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().detail(), "invalid length " + std::to_string(parsed(bad).as_array().size()) +
                                      ", expected struct Span with 2 elements")
        << bad;
  }
}

// A style is either a bare string or a map with a single key whose value is null. Names are
// case-sensitive, so "Full" is an unknown variant, and {"full":1} fails on the value, not on the
// name.
TEST(RefsJson, ReadRefStyle) {
  const std::pair<const char*, std::optional<RefStyle>> ok_cases[] = {
      {R"("full")", RefStyle::Full}, {R"("short")", RefStyle::Short}, {R"("compact")", RefStyle::Compact},
      {R"({"short":null})", RefStyle::Short},
  };
  for (const auto& [text, style] : ok_cases) {
    auto r = refs::read_ref_style(parsed(text));
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(*r, *style);
  }
  const std::pair<const char*, const char*> bad[] = {
      {R"("Full")", "unknown variant `Full`, expected one of `full`, `short`, `compact`"},
      {R"(3)", "invalid type: integer `3`, expected string or map"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"full":1})", "invalid type: integer `1`, expected unit"},
  };
  for (const auto& [text, message] : bad) {
    auto r = refs::read_ref_style(parsed(text));
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().detail(), message) << text;
  }
}

}  // namespace
