/*
 * Checks how note bodies and note targets are read from JSON and how bodies are written back. Both
 * are tagged unions: a member, kind for a body and scope for a target, selects the variant and
 * with it the fields that are needed. Most cases pass through arg, which sorts object members as
 * for command arguments, while the repeat and writer tests hand parsed values to the reader
 * directly. Refusals are compared by exact message, so the order of the checks is tested along
 * with the checks themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"
#include "model/note_target.hpp"

using namespace ostrane;
using model::NoteBody;
using model::NoteTarget;

namespace {

// Command arguments arrive in canonical order.
json::Value arg(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  // Members are sorted before reading, so a case's written order doesn't affect its outcome; tests
  // that need the written order must call json::parse themselves.
  return v ? json::canonical_object_order(*v) : json::Value();
}

template <class T>
std::string failure(const Result<T>& r) {
  // The placeholder differs from each expected message, so an input that is wrongly accepted shows
  // up as a mismatch.
  if (r) return "(read)";
  EXPECT_EQ(r.error().kind(), Error::Kind::Json);
  return r.error().detail();
}

NoteBody text_body(std::string s) { return NoteBody{NoteBody::Text{std::move(s)}}; }
NoteBody ink_body(std::vector<std::uint8_t> data, std::string mime) {
  return NoteBody{NoteBody::Ink{std::move(data), std::move(mime)}};
}

}  // namespace

TEST(NoteBodyJson, ReadsBothFormsAndVariants) {
  struct Case { const char* json; NoteBody body; };
  // The tag may stand anywhere in an object, and a member that the chosen variant doesn't use,
  // such as data beside a text, is ignored. In an array the tag must come first and the variant's
  // fields follow by position. Ink data is an array of numbers from 0 to 255 and may be empty.
  const Case cases[] = {
      {R"({"kind":"text","text":"Hi"})", text_body("Hi")},
      {R"({"text":"Hi","kind":"text"})", text_body("Hi")},
      {R"({"kind":"text","text":"Hi","data":[1]})", text_body("Hi")},
      {R"({"kind":"ink","data":[0,1,255],"mime":"image/png"})", ink_body({0, 1, 255}, "image/png")},
      {R"({"mime":"m","kind":"ink","data":[]})", ink_body({}, "m")},
      {R"(["text","Hi"])", text_body("Hi")},
      {R"(["ink",[1,2],"image/png"])", ink_body({1, 2}, "image/png")},
  };
  for (const auto& c : cases) {
    auto r = model::read_note_body(arg(c.json));
    ASSERT_TRUE(r) << c.json << ": " << r.error().detail();
    EXPECT_EQ(*r, c.body) << c.json;
  }
}

TEST(NoteBodyJson, RefusalsNameTheFirstFault) {
  struct Case { const char* json; const char* message; };
  // For arrays the tag isn't counted: ["text"] has length 0 and ["text","a","b"] has length 2.
  // Elements are read before the length is judged, so ["ink",[300]] reports 300 although mime is
  // missing too. An empty array has no tag at all and gives the same message as an object without
  // kind.
  const Case cases[] = {
      {R"({"kind":"ink","data":[0,256],"mime":"m"})", "invalid value: integer `256`, expected u8"},
      {R"({"kind":"ink","data":"AAH/","mime":"m"})", "invalid type: string \"AAH/\", expected a sequence"},
      {R"({"kind":"ink","data":[1]})", "missing field `mime`"},
      {R"({"kind":"Text","text":"Hi"})", "unknown variant `Text`, expected `text` or `ink`"},
      {R"({"text":"Hi"})", "missing field `kind`"},
      {R"({"kind":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"({"kind":null,"text":"Hi"})", "invalid type: null, expected variant identifier"},
      {R"("Hi")", "invalid type: string \"Hi\", expected internally tagged enum NoteBody"},
      {"null", "invalid type: null, expected internally tagged enum NoteBody"},
      {R"({"kind":"text"})", "missing field `text`"},
      {R"({"kind":"text","text":7})", "invalid type: integer `7`, expected a string"},
      // The tag is read before any field, wherever it stands.
      {R"({"data":5,"kind":"nope"})", "unknown variant `nope`, expected `text` or `ink`"},
      {"[]", "missing field `kind`"},
      {R"([7,"Hi"])", "invalid type: integer `7`, expected variant identifier"},
      {R"(["text"])", "invalid length 0, expected struct variant NoteBody::Text with 1 element"},
      {R"(["text","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["ink",[1]])", "invalid length 1, expected struct variant NoteBody::Ink with 2 elements"},
      {R"(["ink",[1],"m","x"])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["ink",[300]])", "invalid value: integer `300`, expected u8"},  // element before count
  };
  for (const auto& c : cases) EXPECT_EQ(failure(model::read_note_body(arg(c.json))), c.message) << c.json;
}

TEST(NoteBodyJson, DocumentOrderValuesRefuseRepeats) {
  // Sync files are read as written; a repeated tag or field is refused.
  struct Case { const char* json; const char* message; };
  // Faults are found in written order. A repeated kind or text is refused as a duplicate, but a
  // bad value that comes earlier wins: "nope" is rejected before the second kind is looked at, and
  // text 5 before the second text.
  const Case cases[] = {
      {R"({"kind":"text","text":"a","kind":"text"})", "duplicate field `kind`"},
      {R"({"kind":"nope","kind":"text"})", "unknown variant `nope`, expected `text` or `ink`"},
      {R"({"kind":"text","text":"a","text":"b"})", "duplicate field `text`"},
      {R"({"text":5,"kind":"text","text":"b"})", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    // arg isn't used because these cases depend on the members staying in the order they were
    // written, repeats included.
    auto v = json::parse(c.json);
    ASSERT_TRUE(v);
    EXPECT_EQ(failure(model::read_note_body(*v)), c.message) << c.json;
  }
}

TEST(NoteBodyJson, WritersGiveTagFirstTextAndSortedValue) {
  struct Case { NoteBody body; const char* text; const char* value; };
  // The two expected texts differ for ink, where write_json puts kind first and the Value has its
  // keys sorted as data, kind, mime. For text they agree, since kind sorts before text anyway.
  const Case cases[] = {
      {text_body("Hi"), R"({"kind":"text","text":"Hi"})", R"({"kind":"text","text":"Hi"})"},
      {ink_body({0, 1, 255}, "image/png"), R"({"kind":"ink","data":[0,1,255],"mime":"image/png"})",
       R"({"data":[0,1,255],"kind":"ink","mime":"image/png"})"},
      {ink_body({}, "m"), R"({"kind":"ink","data":[],"mime":"m"})", R"({"data":[],"kind":"ink","mime":"m"})"},
      {text_body("a\"\\\t\x01\x7f\xc3\xa9"), "{\"kind\":\"text\",\"text\":\"a\\\"\\\\\\t\\u0001\x7f\xc3\xa9\"}",
       "{\"kind\":\"text\",\"text\":\"a\\\"\\\\\\t\\u0001\x7f\xc3\xa9\"}"},
  };
  for (const auto& c : cases) {
    // The prefix shows that write_json appends to the string; its seven characters are cut off
    // again by substr(7) before parsing.
    std::string out = "prefix:";
    model::write_json(out, c.body);
    EXPECT_EQ(out, std::string("prefix:") + c.text);
    const json::Value value = model::to_json_value(c.body);
    EXPECT_EQ(json::to_string(value), c.value);
    // Both read back to the same body.
    auto from_text = json::parse(out.substr(7));
    ASSERT_TRUE(from_text);
    // Neither value goes through arg, so the reader has to cope with both member orders, tag first
    // and tag in the middle.
    EXPECT_EQ(*model::read_note_body(*from_text), c.body);
    EXPECT_EQ(*model::read_note_body(value), c.body);
  }
}

TEST(NoteTargetJson, ReadsTheThreeScopes) {
  struct Case { const char* json; NoteTarget target; };
  // Reading checks the integer type but not whether the place exists: verse -1, book 0 and book
  // 255 are all accepted. Code that uses a target therefore can't assume a real book or verse. The
  // last case also shows that an unused verseId may have any type, as "x" is never read as a
  // number.
  const Case cases[] = {
      {R"({"scope":"verse","verseId":43003016})", NoteTarget{NoteTarget::Verse{43003016}}},
      {R"({"scope":"chapter","book":43,"chapter":3})", NoteTarget{NoteTarget::Chapter{43, 3}}},
      {R"({"scope":"book","book":43})", NoteTarget{NoteTarget::Book{43}}},
      {R"(["chapter",43,3])", NoteTarget{NoteTarget::Chapter{43, 3}}},
      {R"(["verse",-1])", NoteTarget{NoteTarget::Verse{-1}}},
      {R"({"scope":"verse","verseId":-1})", NoteTarget{NoteTarget::Verse{-1}}},
      {R"({"scope":"book","book":0})", NoteTarget{NoteTarget::Book{0}}},
      {R"({"book":255,"scope":"book","verseId":"x"})", NoteTarget{NoteTarget::Book{255}}},
  };
  for (const auto& c : cases) {
    // ASSERT_TRUE leaves the test on a refusal, so the result is dereferenced only when it holds a
    // target.
    auto r = model::read_note_target(arg(c.json));
    ASSERT_TRUE(r) << c.json << ": " << r.error().detail();
    EXPECT_EQ(*r, c.target) << c.json;
  }
}

TEST(NoteTargetJson, Refusals) {
  struct Case { const char* json; const char* message; };
  // Each limit is tried just past the edge or beyond it: 65536 for a u16 chapter, 300 for a u8
  // book and 2147483648 for an i32 verse id. The tag is again judged before other members, so
  // "nope" is reported although book is also wrong and sorts first.
  const Case cases[] = {
      {R"({"scope":"chapter","book":43})", "missing field `chapter`"},
      {R"({"scope":"chapter","chapter":3})", "missing field `book`"},
      {R"({"scope":"chapter","book":43,"chapter":65536})", "invalid value: integer `65536`, expected u16"},
      {R"({"scope":"book","book":300})", "invalid value: integer `300`, expected u8"},
      {R"({"scope":"passage"})", "unknown variant `passage`, expected one of `verse`, `chapter`, `book`"},
      {R"({"verseId":1})", "missing field `scope`"},
      {R"({"book":"x","scope":"nope"})", "unknown variant `nope`, expected one of `verse`, `chapter`, `book`"},
      {R"({"scope":"verse","verseId":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"scope":"verse","verseId":1.5})", "invalid type: floating point `1.5`, expected i32"},
      {"43", "invalid type: integer `43`, expected internally tagged enum NoteTarget"},
      {R"(["verse"])", "invalid length 0, expected struct variant NoteTarget::Verse with 1 element"},
      {R"(["chapter",43])", "invalid length 1, expected struct variant NoteTarget::Chapter with 2 elements"},
      {R"(["book",1,2])", "invalid length 2, expected 1 element in sequence"},
      {"[]", "missing field `scope`"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(model::read_note_target(arg(c.json))), c.message) << c.json;
}
