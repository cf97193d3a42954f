#pragma once
// The annotations file: one JSON document holding every annotation record of one device.
// Used for the JSON export and import and for each device's own file in the sync folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.hpp"
#include "model/note_target.hpp"
#include "model/sync_records.hpp"
#include "ostrane/result.hpp"
#include "refs/verse_range.hpp"

namespace ostrane::sync {

inline constexpr std::string_view kFormatTag = "ostrane-annotations";
inline constexpr std::uint32_t kFormatVersion = 1;

struct SyncDevice {
  std::string id;
  std::string name;
  bool operator==(const SyncDevice&) const = default;
};

// The five keys every record ends with.
struct Common {
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::string device_id;
  std::string content_version;
  bool operator==(const Common&) const = default;
};

struct SyncHighlight {
  std::string id;
  refs::Anchor anchor;
  std::string color;
  Common common;
  bool operator==(const SyncHighlight&) const = default;
};

struct SyncBookmarkGroup {
  std::string id;
  std::string name;
  Common common;
  bool operator==(const SyncBookmarkGroup&) const = default;
};

struct SyncGroupItem {
  std::string id;
  std::string group_id;
  std::string bookmark_id;
  std::string rank;
  Common common;
  bool operator==(const SyncGroupItem&) const = default;
};

struct SyncBookmark {
  std::string id;
  VerseId verse_id = 0;
  std::string label;
  Common common;
  bool operator==(const SyncBookmark&) const = default;
};

struct SyncNote {
  std::string id;
  refs::Anchor anchor;
  model::NoteBody body;
  Common common;
  std::string scope = "verse";
  bool operator==(const SyncNote&) const = default;
};

struct SyncPosition {
  VerseId verse_id = 0;
  std::int64_t updated_at = 0;
  bool operator==(const SyncPosition&) const = default;
};

struct SyncFile {
  std::string format{kFormatTag};
  std::uint32_t version = kFormatVersion;
  std::int64_t exported_at = 0;
  SyncDevice device;
  std::string content_version;
  std::vector<SyncHighlight> highlights;
  std::vector<SyncBookmarkGroup> bookmark_groups;
  std::vector<SyncGroupItem> group_items;
  std::vector<SyncNote> notes;
  std::vector<SyncBookmark> bookmarks;
  std::optional<SyncPosition> position;
  bool operator==(const SyncFile&) const = default;
};

struct Parsed {
  SyncFile file;
  std::vector<model::DroppedRecord> dropped_notes;
};

// The file's text in its two-space layout, notes with their keys sorted.
Result<std::string> to_json(const SyncFile& file);

// Reads a file's bytes; a refused file comes back as its RejectedFile.
std::variant<Parsed, model::RejectedFile> parse(std::string_view bytes, std::string_view file_name);

// parse()'s two readers, named for tests that hold them to one answer: `direct` reads the usual
// file in one pass (none when it declines the file); `by_document` reads any file, and gives every
// refusal its message.
namespace reading {
std::optional<Parsed> direct(std::string_view bytes);
std::variant<Parsed, model::RejectedFile> by_document(std::string_view bytes, std::string_view file_name);
}  // namespace reading

model::RejectedFile reject(std::string_view file_name, std::optional<std::string> device_id, std::string reason);

// The "position" rule: null, or anything that does not read as a position, is absent.
std::optional<SyncPosition> lenient_position(const json::Value& v);

// A note's scope when the file does not say.
inline std::string verse_scope() { return "verse"; }

}  // namespace ostrane::sync
