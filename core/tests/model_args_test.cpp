/*
 * Checks the readers that turn a JSON command argument into a typed argument struct, together with
 * the exact message each refusal gives. A case's text goes through arg, which parses it and puts
 * object members in canonical order, then through one reader, and the result is compared as a
 * struct or, through failure, as a message. Structs can be given as an object with named fields or
 * as an array with the fields by position. Where an input has several faults, the expected message
 * also fixes which one is found first, so the order in which a reader checks things is part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"
#include "model/args.hpp"

using namespace ostrane;
using namespace ostrane::model;

namespace {

// The command bridge hands readers the canonical form of the argument.
json::Value arg(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v) << text;
  // Sorting the members here decides which of two bad fields is reported, so cases with several
  // faults depend on it. A text that doesn't parse is recorded as a failure and goes on as null,
  // which keeps the dereference from running on an error.
  return v ? json::canonical_object_order(*v) : json::Value();
}

template <class T>
std::string failure(const Result<T>& r) {
  // An unexpected success yields a text that matches no expected message, so the comparison fails
  // visibly and error() isn't called on a good result.
  if (r) return "(read)";
  EXPECT_EQ(r.error().kind(), Error::Kind::Json);
  return r.error().detail();
}

}  // namespace

TEST(ArgsJson, VerseRange) {
  EXPECT_EQ(*read_verse_range_args(arg(R"({"startVerseId":-5,"endVerseId":43003016})")),
            (VerseRangeArgs{-5, 43003016}));
  EXPECT_EQ(*read_verse_range_args(arg("[7,8]")), (VerseRangeArgs{7, 8}));
  struct Case { const char* json; const char* message; };
  // Wrong types are met in member order and missing fields are reported afterwards in field order.
  // In the last case endVerseId sorts before startVerseId, so the message is about "b" and not
  // "a"; the empty object names startVerseId, the first field. Arrays have separate messages for
  // too few and too many elements.
  const Case cases[] = {
      {"{}", "missing field `startVerseId`"},
      {R"({"endVerseId":5})", "missing field `startVerseId`"},
      {R"({"startVerseId":1})", "missing field `endVerseId`"},
      {"[]", "invalid length 0, expected struct VerseRangeArgs with 2 elements"},
      {"[7,8,9]", "invalid length 3, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct VerseRangeArgs"},
      {R"({"startVerseId":"a","endVerseId":"b"})", "invalid type: string \"b\", expected i32"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(read_verse_range_args(arg(c.json))), c.message) << c.json;
}

TEST(ArgsJson, SetHighlight) {
  // The three nullopt fields are id, startOffset and endOffset. An object may leave them out or,
  // as shown for id, give null, with the same result.
  const SetHighlightArgs plain{std::nullopt, 43003016, 43003017, std::nullopt, std::nullopt, "amber"};
  EXPECT_EQ(*read_set_highlight_args(arg(R"({"startVerseId":43003016,"endVerseId":43003017,"color":"amber"})")),
            plain);
  EXPECT_EQ(*read_set_highlight_args(
                arg(R"({"id":null,"startVerseId":43003016,"endVerseId":43003017,"color":"amber"})")),
            plain);
  // By position nothing can be left out: the optional fields need null as a placeholder, and an
  // array of three elements is refused below.
  EXPECT_EQ(*read_set_highlight_args(arg(R"([null,43003016,43003016,null,null,"amber"])")),
            (SetHighlightArgs{std::nullopt, 43003016, 43003016, std::nullopt, std::nullopt, "amber"}));
  // 4294967295 is the largest u32 and must survive as an offset; one more is refused in the cases
  // below.
  EXPECT_EQ(*read_set_highlight_args(arg(
                R"({"id":"h1","startVerseId":1,"endVerseId":2,"startOffset":0,"endOffset":4294967295,"color":"sky"})")),
            (SetHighlightArgs{"h1", 1, 2, 0u, 4294967295u, "sky"}));

  struct Case { const char* json; const char* message; };
  // A number of the right kind but out of range is an invalid value, as with -1 for a u32, whereas
  // 2.5 is an invalid type because a float isn't accepted for an integer field.
  const Case cases[] = {
      {R"({"startVerseId":43003016,"endVerseId":43003017})", "missing field `color`"},
      {R"({"startVerseId":1,"endVerseId":2,"startOffset":-1,"color":"amber"})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"startVerseId":1,"endVerseId":2,"startOffset":4294967296,"color":"amber"})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"startVerseId":1,"endVerseId":2,"endOffset":2.5,"color":"amber"})",
       "invalid type: floating point `2.5`, expected u32"},
      {R"({"id":7,"startVerseId":1,"endVerseId":2,"color":"amber"})", "invalid type: integer `7`, expected a string"},
      {R"([null,43003016,43003016])", "invalid length 3, expected struct SetHighlightArgs with 6 elements"},
      {R"([null,1,2,null,null,"amber",1])", "invalid length 7, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct SetHighlightArgs"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(read_set_highlight_args(arg(c.json))), c.message) << c.json;
}

TEST(ArgsJson, UpsertNote) {
  auto r = read_upsert_note_args(
      arg(R"({"target":{"scope":"verse","verseId":43003016},"body":{"kind":"text","text":"Hi"}})"));
  ASSERT_TRUE(r) << r.error().detail();
  EXPECT_EQ(*r, (UpsertNoteArgs{std::nullopt, NoteTarget{NoteTarget::Verse{43003016}},
                                NoteBody{NoteBody::Text{"Hi"}}}));
  // The array form also works for the nested target and body, where the first element is the tag:
  // "book" selects the scope, and "ink" selects the body kind, followed by its data and mime.
  auto a = read_upsert_note_args(arg(R"(["n1",["book",43],["ink",[1],"image/png"]])"));
  ASSERT_TRUE(a) << a.error().detail();
  EXPECT_EQ(*a, (UpsertNoteArgs{"n1", NoteTarget{NoteTarget::Book{43}}, NoteBody{NoteBody::Ink{{1}, "image/png"}}}));

  struct Case { const char* json; const char* message; };
  // The sorted order is body, id, target. With a bad tag in both body and target, the body's
  // message wins, and a bad id is reported before a bad target. A missing target is named before a
  // missing body, which follows field order instead.
  const Case cases[] = {
      {R"({"target":{"scope":"nope"},"body":{"kind":"nope"}})", "unknown variant `nope`, expected `text` or `ink`"},
      {"{}", "missing field `target`"},
      {R"({"id":"n"})", "missing field `target`"},
      {R"({"target":{"scope":"book","book":1}})", "missing field `body`"},
      {R"({"id":5,"target":{"scope":"nope"},"body":{"kind":"text","text":"a"}})",
       "invalid type: integer `5`, expected a string"},
      {R"({"target":{"scope":"nope"},"body":{"kind":"text","text":"a"}})",
       "unknown variant `nope`, expected one of `verse`, `chapter`, `book`"},
      {R"({"target":"verse","body":{"kind":"text","text":"a"}})",
       "invalid type: string \"verse\", expected internally tagged enum NoteTarget"},
      {R"([null,["book",1]])", "invalid length 2, expected struct UpsertNoteArgs with 3 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(read_upsert_note_args(arg(c.json))), c.message) << c.json;
}

TEST(ArgsJson, BookmarksAndGroups) {
  EXPECT_EQ(*read_set_bookmark_args(arg(R"({"verseId":1001001,"label":"","on":true})")),
            (SetBookmarkArgs{1001001, "", true}));
  EXPECT_EQ(*read_set_bookmark_group_args(arg(R"({"name":"Psalms","delete":false})")),
            (SetBookmarkGroupArgs{std::nullopt, "Psalms", false}));
  EXPECT_EQ(*read_set_group_member_args(arg(R"(["g","b",false])")), (SetGroupMemberArgs{"g", "b", false}));
  EXPECT_EQ(*read_move_bookmark_args(arg(R"(["g","b",null])")), (MoveBookmarkArgs{"g", "b", std::nullopt}));
  EXPECT_EQ(*read_move_bookmark_args(arg(R"({"groupId":"g","bookmarkId":"b","beforeBookmarkId":"c"})")),
            (MoveBookmarkArgs{"g", "b", "c"}));

  // The four readers return different result types, so each is wrapped to give Result<bool> and
  // fit one table. The lambdas capture nothing, which lets them convert to the plain function
  // pointer; TRY passes a reader's error on, and the true only marks success.
  struct Case { Result<bool> (*read)(const json::Value&); const char* json; const char* message; };
  const auto bm = [](const json::Value& v) -> Result<bool> { TRY(read_set_bookmark_args(v)); return true; };
  const auto grp = [](const json::Value& v) -> Result<bool> { TRY(read_set_bookmark_group_args(v)); return true; };
  const auto mem = [](const json::Value& v) -> Result<bool> { TRY(read_set_group_member_args(v)); return true; };
  const auto mv = [](const json::Value& v) -> Result<bool> { TRY(read_move_bookmark_args(v)); return true; };
  // A label may be empty, as read above, but not null or absent. beforeBookmarkId is the reverse:
  // null gives nullopt, while a value of the wrong type, such as 3, is still refused and not
  // treated as absent. In the array form even that optional last element has to be present, so two
  // elements are too few.
  const Case cases[] = {
      {bm, R"({"verseId":1,"on":true})", "missing field `label`"},
      {bm, R"({"verseId":1,"label":null,"on":true})", "invalid type: null, expected a string"},
      {bm, R"({"verseId":1,"label":"x","on":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {bm, R"([1,"x"])", "invalid length 2, expected struct SetBookmarkArgs with 3 elements"},
      {grp, R"({"name":"Psalms"})", "missing field `delete`"},
      {grp, R"({"delete":true})", "missing field `name`"},
      {grp, R"([null,"n"])", "invalid length 2, expected struct SetBookmarkGroupArgs with 3 elements"},
      {mem, R"({"bookmarkId":"b","on":true})", "missing field `groupId`"},
      {mem, "[]", "invalid length 0, expected struct SetGroupMemberArgs with 3 elements"},
      {mv, "{}", "missing field `groupId`"},
      {mv, R"({"bookmarkId":"b"})", "missing field `groupId`"},
      {mv, R"({"groupId":"g"})", "missing field `bookmarkId`"},
      {mv, R"(["g","b"])", "invalid length 2, expected struct MoveBookmarkArgs with 3 elements"},
      {mv, R"({"groupId":"g","bookmarkId":"b","beforeBookmarkId":3})", "invalid type: integer `3`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.read(arg(c.json))), c.message) << c.json;
}

TEST(ArgsJson, PositionAndPreference) {
  EXPECT_EQ(*read_set_position_args(arg(R"({"scope":"reader","verseId":43003016})")),
            (SetPositionArgs{"reader", 43003016}));
  EXPECT_EQ(*read_set_pref_args(arg(R"({"key":"theme","value":"dark"})")), (SetPrefArgs{"theme", "dark"}));
  // A preference value must be a string, so null is a type error here and doesn't count as a
  // missing field.
  EXPECT_EQ(failure(read_set_pref_args(arg(R"({"key":"theme","value":null})"))),
            "invalid type: null, expected a string");
  EXPECT_EQ(failure(read_set_pref_args(arg(R"({"value":"v"})"))), "missing field `key`");
  EXPECT_EQ(failure(read_set_pref_args(arg(R"(["k","v","w"])"))), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(failure(read_set_position_args(arg(R"({"scope":"reader"})"))), "missing field `verseId`");
  EXPECT_EQ(failure(read_set_position_args(arg(R"(["reader"])"))),
            "invalid length 1, expected struct SetPositionArgs with 2 elements");
  EXPECT_EQ(failure(read_set_position_args(arg("{\"scope\":1,\"verseId\":1}"))),
            "invalid type: integer `1`, expected a string");
}

TEST(ArgsJson, SearchOrder) {
  EXPECT_EQ(*read_search_order(arg("\"relevance\"")), SearchOrder::Relevance);
  EXPECT_EQ(*read_search_order(arg("\"canonical\"")), SearchOrder::Canonical);
  // A variant without content may also be written as an object whose one key is the variant name
  // and whose value is null.
  EXPECT_EQ(*read_search_order(arg(R"({"canonical":null})")), SearchOrder::Canonical);
  // Variant names are case-sensitive, and an unknown name gets a different message from a value
  // that is neither string nor map.
  EXPECT_EQ(failure(read_search_order(arg("\"Canonical\""))),
            "unknown variant `Canonical`, expected `canonical` or `relevance`");
  EXPECT_EQ(failure(read_search_order(arg("0"))), "invalid type: integer `0`, expected string or map");
}
