#pragma once
// Bookmarks: one verse each, with a label; switched off as tombstones so sync can carry the
// deletion. A verse may hold several live rows after a merge: switching on reuses the oldest,
// switching off tombstones them all. The Store operations are declared in store.hpp.
#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"

namespace ostrane::model {
struct Bookmark;
}

namespace ostrane::user {

struct BookmarkRow {
  static constexpr const char* COLUMNS =
      "id, verse_id, label, created_at, updated_at, deleted_at, device_id, content_version";

  std::string id;
  VerseId verse_id = 0;
  std::string label;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::string device_id;
  std::string content_version;
  bool operator==(const BookmarkRow&) const = default;

  // Columns 0..7 of the statement's current row.
  static Result<BookmarkRow> from_row(const db::Statement& st);
  // Reference and preview empty; the facade fills them.
  model::Bookmark to_contract() const;
};

}  // namespace ostrane::user
