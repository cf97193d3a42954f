/*
 * Turns JSON values from the front end into typed argument records. Each record reader builds a
 * table of keys, member pointers and value readers on its first call and keeps it for later ones,
 * since the table depends on the record type alone. The search order is matched against a list of
 * names instead. No other state is held between calls, and each result goes straight back to the
 * caller.
 */
#include "model/args.hpp"

#include <array>
#include <string_view>

#include "json/read.hpp"

namespace ostrane::model {

using json::RecordReader;

// The two ids are read separately and not compared, so a start of 20 with an end of 10 comes back
// just as it was sent.
Result<VerseRangeArgs> read_verse_range_args(const json::Value& v) {
  static const auto reader = RecordReader<VerseRangeArgs>("VerseRangeArgs")
                                 .field("startVerseId", &VerseRangeArgs::start_verse_id, json::read_i32)
                                 .field("endVerseId", &VerseRangeArgs::end_verse_id, json::read_i32);
  return reader.read(v);
}

Result<SetHighlightArgs> read_set_highlight_args(const json::Value& v) {
  using A = SetHighlightArgs;
  // The offsets stay optional so that an offset of 0 can be told from no offset. Nothing here ties
  // one to the other, so a value may carry just one of them.
  static const auto reader = RecordReader<A>("SetHighlightArgs")
                                 .optional("id", &A::id, json::read_optional_string)
                                 .field("startVerseId", &A::start_verse_id, json::read_i32)
                                 .field("endVerseId", &A::end_verse_id, json::read_i32)
                                 .optional("startOffset", &A::start_offset, json::read_optional_u32)
                                 .optional("endOffset", &A::end_offset, json::read_optional_u32)
                                 .field("color", &A::color, json::read_string);
  return reader.read(v);
}

Result<UpsertNoteArgs> read_upsert_note_args(const json::Value& v) {
  using A = UpsertNoteArgs;
  // Target and body are tagged objects; their own readers pick the variant from the tag before
  // reading its fields.
  static const auto reader = RecordReader<A>("UpsertNoteArgs")
                                 .optional("id", &A::id, json::read_optional_string)
                                 .field("target", &A::target, read_note_target)
                                 .field("body", &A::body, read_note_body);
  return reader.read(v);
}

Result<SetBookmarkArgs> read_set_bookmark_args(const json::Value& v) {
  using A = SetBookmarkArgs;
  // The label is a required key whatever the value of on, so a request with on false carries one
  // too.
  static const auto reader = RecordReader<A>("SetBookmarkArgs")
                                 .field("verseId", &A::verse_id, json::read_i32)
                                 .field("label", &A::label, json::read_string)
                                 .field("on", &A::on, json::read_bool);
  return reader.read(v);
}

Result<SetBookmarkGroupArgs> read_set_bookmark_group_args(const json::Value& v) {
  using A = SetBookmarkGroupArgs;
  // The member ends in an underscore because delete is a C++ keyword; the JSON key has none. The
  // name is required even when delete is true.
  static const auto reader = RecordReader<A>("SetBookmarkGroupArgs")
                                 .optional("id", &A::id, json::read_optional_string)
                                 .field("name", &A::name, json::read_string)
                                 .field("delete", &A::delete_, json::read_bool);
  return reader.read(v);
}

Result<SetGroupMemberArgs> read_set_group_member_args(const json::Value& v) {
  using A = SetGroupMemberArgs;
  static const auto reader = RecordReader<A>("SetGroupMemberArgs")
                                 .field("groupId", &A::group_id, json::read_string)
                                 .field("bookmarkId", &A::bookmark_id, json::read_string)
                                 .field("on", &A::on, json::read_bool);
  return reader.read(v);
}

Result<MoveBookmarkArgs> read_move_bookmark_args(const json::Value& v) {
  using A = MoveBookmarkArgs;
  static const auto reader = RecordReader<A>("MoveBookmarkArgs")
                                 .field("groupId", &A::group_id, json::read_string)
                                 .field("bookmarkId", &A::bookmark_id, json::read_string)
                                 .optional("beforeBookmarkId", &A::before_bookmark_id,
                                           json::read_optional_string);
  return reader.read(v);
}

Result<SetPositionArgs> read_set_position_args(const json::Value& v) {
  using A = SetPositionArgs;
  static const auto reader = RecordReader<A>("SetPositionArgs")
                                 .field("scope", &A::scope, json::read_string)
                                 .field("verseId", &A::verse_id, json::read_i32);
  return reader.read(v);
}

Result<SetPrefArgs> read_set_pref_args(const json::Value& v) {
  using A = SetPrefArgs;
  // The value is read as a string, so a number or a true/false setting has to be sent as quoted
  // text.
  static const auto reader = RecordReader<A>("SetPrefArgs")
                                 .field("key", &A::key, json::read_string)
                                 .field("value", &A::value, json::read_string);
  return reader.read(v);
}

Result<SearchOrder> read_search_order(const json::Value& v) {
  // The names stand in the order of the SearchOrder enumerators: canonical is 0 and relevance is
  // 1. A new enumerator needs its name at the same position, since position is all that links the
  // two.
  static constexpr std::array<std::string_view, 2> names{"canonical", "relevance"};
  return json::read_unit_enum<SearchOrder>(v, names);
}

}  // namespace ostrane::model
