#pragma once
// Structured command arguments, read from the JSON value the front end sent. The readers check
// form only (types, widths, required keys); what the values mean is for the operations.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"
#include "model/note_target.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"

namespace ostrane::model {

struct VerseRangeArgs {
  VerseId start_verse_id = 0;
  VerseId end_verse_id = 0;
  bool operator==(const VerseRangeArgs&) const = default;
};

struct SetHighlightArgs {
  std::optional<std::string> id;
  VerseId start_verse_id = 0;
  VerseId end_verse_id = 0;
  std::optional<std::uint32_t> start_offset;  // into the first verse
  std::optional<std::uint32_t> end_offset;    // into the last verse, exclusive
  std::string color;
  bool operator==(const SetHighlightArgs&) const = default;
};

struct UpsertNoteArgs {
  std::optional<std::string> id;  // none creates a note
  NoteTarget target;
  NoteBody body;
  bool operator==(const UpsertNoteArgs&) const = default;
};

struct SetBookmarkArgs {
  VerseId verse_id = 0;
  std::string label;
  bool on = false;
  bool operator==(const SetBookmarkArgs&) const = default;
};

struct SetBookmarkGroupArgs {
  std::optional<std::string> id;  // none for a new group
  std::string name;
  bool delete_ = false;  // the key "delete"
  bool operator==(const SetBookmarkGroupArgs&) const = default;
};

struct SetGroupMemberArgs {
  std::string group_id;
  std::string bookmark_id;
  bool on = false;
  bool operator==(const SetGroupMemberArgs&) const = default;
};

struct MoveBookmarkArgs {
  std::string group_id;
  std::string bookmark_id;
  std::optional<std::string> before_bookmark_id;  // none moves to the end
  bool operator==(const MoveBookmarkArgs&) const = default;
};

struct SetPositionArgs {
  std::string scope;
  VerseId verse_id = 0;
  bool operator==(const SetPositionArgs&) const = default;
};

struct SetPrefArgs {
  std::string key;
  std::string value;
  bool operator==(const SetPrefArgs&) const = default;
};

enum class SearchOrder : std::uint8_t { Canonical, Relevance };

// Each takes the argument's JSON value (as the command bridge hands it over) and returns the
// record or Error::json with the reading rules' message.
Result<VerseRangeArgs> read_verse_range_args(const json::Value& v);
Result<SetHighlightArgs> read_set_highlight_args(const json::Value& v);
Result<UpsertNoteArgs> read_upsert_note_args(const json::Value& v);
Result<SetBookmarkArgs> read_set_bookmark_args(const json::Value& v);
Result<SetBookmarkGroupArgs> read_set_bookmark_group_args(const json::Value& v);
Result<SetGroupMemberArgs> read_set_group_member_args(const json::Value& v);
Result<MoveBookmarkArgs> read_move_bookmark_args(const json::Value& v);
Result<SetPositionArgs> read_set_position_args(const json::Value& v);
Result<SetPrefArgs> read_set_pref_args(const json::Value& v);
// "canonical" or "relevance" (also {"relevance": null}).
Result<SearchOrder> read_search_order(const json::Value& v);

}  // namespace ostrane::model
