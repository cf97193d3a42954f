/*
 * Builds a SyncFile from the store's annotation tables and writes it out on export.
 * snapshot_records reads the tables one at a time and caches the result under the data token;
 * snapshot copies that shared result and stamps the header; export_annotations serialises the
 * stamped copy. The to_record overloads leave their row intact, while the highlight and note
 * overloads of take_record empty it. snapshot_mu_ guards the cached pointer together with its
 * token and is not held during the table reads.
 */
#include "sync/snapshot.hpp"

#include <memory>
#include <mutex>

#include "sync/file_io.hpp"
#include "user/kv.hpp"
#include "user/position.hpp"
#include "user/store.hpp"

namespace ostrane::sync::snapshot {

namespace {

// The two leading timestamps share a type, so swapped arguments would still compile.
Common common_of(std::int64_t created_at, std::int64_t updated_at, std::optional<std::int64_t> deleted_at,
                 const std::string& device_id, const std::string& content_version) {
  return Common{created_at, updated_at, deleted_at, device_id, content_version};
}

}  // namespace

SyncHighlight to_record(const user::HighlightRow& r) {
  return SyncHighlight{r.id, r.anchor(), r.color,
                       common_of(r.created_at, r.updated_at, r.deleted_at, r.device_id, r.content_version)};
}

SyncNote to_record(const user::NoteRow& r) {
  return SyncNote{r.id, r.anchor(), r.body(),
                  common_of(r.created_at, r.updated_at, r.deleted_at, r.device_id, r.content_version), r.scope};
}

SyncBookmark to_record(const user::BookmarkRow& r) {
  return SyncBookmark{r.id, r.verse_id, r.label,
                      common_of(r.created_at, r.updated_at, r.deleted_at, r.device_id, r.content_version)};
}

SyncBookmarkGroup to_record(const user::GroupRow& r) {
  return SyncBookmarkGroup{r.id, r.name,
                           common_of(r.created_at, r.updated_at, r.deleted_at, r.device_id, r.content_version)};
}

SyncGroupItem to_record(const user::ItemRow& r) {
  return SyncGroupItem{r.id, r.group_id, r.bookmark_id, r.rank,
                       common_of(r.created_at, r.updated_at, r.deleted_at, r.device_id, r.content_version)};
}

namespace {

// The row's texts moved into its record; the snapshot reads each row once and drops it.
SyncHighlight take_record(user::HighlightRow&& r) {
  SyncHighlight out{std::move(r.id), refs::Anchor{r.verse_id, std::move(r.quote), std::move(r.content_sha256), std::nullopt},
                    std::move(r.color),
                    Common{r.created_at, r.updated_at, r.deleted_at, std::move(r.device_id), std::move(r.content_version)}};
  // A span needs both ends; a row with only one offset becomes a record on the whole verse.
  if (r.start_offset && r.end_offset) out.anchor.span = refs::Span{*r.start_offset, *r.end_offset};
  return out;
}
SyncNote take_record(user::NoteRow&& r) {
  // Taken first, while the row still has all its texts; the lines below move them out.
  model::NoteBody body = r.body();
  SyncNote out{std::move(r.id), refs::Anchor{r.verse_id, std::move(r.quote), std::move(r.content_sha256), std::nullopt},
               std::move(body),
               Common{r.created_at, r.updated_at, r.deleted_at, std::move(r.device_id), std::move(r.content_version)},
               std::move(r.scope)};
  if (r.start_offset && r.end_offset) out.anchor.span = refs::Span{*r.start_offset, *r.end_offset};
  return out;
}
// Bookmarks, groups and items come here and are copied; for highlight and note rows the
// non-template overloads above are the better match.
template <class Row>
auto take_record(Row&& r) {
  return to_record(r);
}

// One full table read under one hold of the lock; the records are built after it is released.
template <class Row, class Rec>
Result<void> read_table(user::Store& store, const char* table, std::vector<Rec>& out) {
  std::vector<Row> rows = TRY(store.with_conn([&](db::Connection& conn) -> Result<std::vector<Row>> {
    // There is no WHERE clause, so deleted rows are read too and carry their deleted_at into the
    // file as tombstones.
    db::Statement st = TRY(conn.prepare(std::string("SELECT ") + Row::COLUMNS + " FROM " + table));
    std::vector<Row> got;
    while (TRY(st.step())) got.push_back(TRY(Row::from_row(st)));
    return got;
  }));
  out.reserve(rows.size());
  for (Row& r : rows) out.push_back(take_record(std::move(r)));
  return ok();
}

}  // namespace

}  // namespace ostrane::sync::snapshot

namespace ostrane::user {

// Leaves exported_at, device and content_version unstamped, because the result is shared between
// callers and may outlive several exports.
Result<std::shared_ptr<const sync::SyncFile>> Store::snapshot_records() {
  using namespace sync::snapshot;
  // The token must be read before the first table. If a write lands between the notes and the
  // bookmarks, the token differs at the end: the caller still gets what was read, but it is not
  // cached and the next call reads again.
  const DataToken before = TRY(data_token());
  {
    std::lock_guard<std::mutex> g(snapshot_mu_);
    if (snapshot_cache_ && snapshot_token_ == before) return snapshot_cache_;
  }
  sync::SyncFile f;
  TRY((read_table<HighlightRow>(*this, "highlights", f.highlights)));
  TRY((read_table<NoteRow>(*this, "notes", f.notes)));
  TRY((read_table<BookmarkRow>(*this, "bookmarks", f.bookmarks)));
  TRY((read_table<GroupRow>(*this, "bookmark_group", f.bookmark_groups)));
  TRY((read_table<ItemRow>(*this, "bookmark_group_item", f.group_items)));
  if (auto pos = get_position(position::READER)) f.position = sync::SyncPosition{pos->verse_id, pos->updated_at};
  auto read = std::make_shared<const sync::SyncFile>(std::move(f));
  // Kept only when nothing was written while the tables were read one by one.
  if (TRY(data_token()) == before) {
    // Two callers may have read the tables at the same time; the later one replaces the pointer,
    // and holders of the earlier file keep theirs alive through the shared_ptr.
    std::lock_guard<std::mutex> g(snapshot_mu_);
    snapshot_token_ = before;
    snapshot_cache_ = read;
  }
  return read;
}

Result<sync::SyncFile> Store::snapshot() {
  sync::SyncFile f = *TRY(snapshot_records());
  // Set on the copy, so the export time is current even when the records came from the cache.
  f.exported_at = now();
  f.device = sync::SyncDevice{device_id_, device_name_};
  f.content_version = content_version_;
  return f;
}

Result<model::ExportResult> Store::export_annotations(const std::filesystem::path& path) {
  const sync::SyncFile file = TRY(snapshot());
  const std::string text = TRY(sync::to_json(file));
  TRY(sync::file_io::write_file(path, text, sync::file_io::Target::Chosen));
  // Recorded only once the file is written, so a failed write leaves the previous export time
  // standing. The value is the one inside the file, not a second reading of the clock.
  TRY(kv::set_kv_i64(*this, sync::snapshot::kLastExportAt, file.exported_at));
  // The counts are of records, tombstones included; the last value is the length of the JSON in
  // bytes.
  return model::ExportResult{sync::file_io::display(path), static_cast<std::uint32_t>(file.highlights.size()),
                             static_cast<std::uint32_t>(file.notes.size()),
                             static_cast<std::uint32_t>(file.bookmarks.size()), text.size()};
}

}  // namespace ostrane::user
