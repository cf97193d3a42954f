#pragma once
// The store's annotations as one annotations file (Store::snapshot, Store::export_annotations
// in store.hpp), and the row-to-record mapping they share with the other sync code.
#include "sync/file.hpp"
#include "user/bookmarks.hpp"
#include "user/groups.hpp"
#include "user/rows.hpp"

namespace ostrane::sync::snapshot {

inline constexpr std::string_view kLastExportAt = "last_export_at";

// The local stale flag never leaves the device.
SyncHighlight to_record(const user::HighlightRow& row);
SyncNote to_record(const user::NoteRow& row);
SyncBookmark to_record(const user::BookmarkRow& row);
SyncBookmarkGroup to_record(const user::GroupRow& row);
SyncGroupItem to_record(const user::ItemRow& row);

}  // namespace ostrane::sync::snapshot
