#pragma once
// Bookmark groups: named groups (table bookmark_group) and their ordered memberships (table
// bookmark_group_item, ordered by fractional key, then id). Deleting and removing write
// tombstones. The Store operations are declared in store.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "ostrane/result.hpp"

namespace ostrane::model {
struct BookmarkGroup;
}

namespace ostrane::user {

struct GroupRow {
  static constexpr const char* COLUMNS = "id, name, created_at, updated_at, deleted_at, device_id, content_version";

  std::string id;
  std::string name;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::string device_id;
  std::string content_version;
  bool operator==(const GroupRow&) const = default;

  static Result<GroupRow> from_row(const db::Statement& st);
};

struct ItemRow {
  static constexpr const char* COLUMNS =
      "id, group_id, bookmark_id, rank, created_at, updated_at, deleted_at, device_id, content_version";

  std::string id;
  std::string group_id;
  std::string bookmark_id;
  std::string rank;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::int64_t> deleted_at;
  std::string device_id;
  std::string content_version;
  bool operator==(const ItemRow&) const = default;

  static Result<ItemRow> from_row(const db::Statement& st);
};

namespace groups {

// The group (tombstoned ones too) with its live members in order, over a connection whose
// lock the caller holds. A missing or unreadable group row is NoSuchGroup carrying the id.
Result<model::BookmarkGroup> read_group_in(db::Connection& conn, std::string_view id);

}  // namespace groups
}  // namespace ostrane::user
