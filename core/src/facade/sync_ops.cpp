// The facade's operations over sync and export: each checks its parts, then hands the work to
// the store's sync services with verse text read through the content reader.
#include "facade/content_verses.hpp"
#include "facade/sync_due.hpp"
#include "ostrane/core.hpp"
#include "sync/apply.hpp"
#include "sync/own_files.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

namespace ostrane {

using facade::Part;

namespace {

// Keys of the sync values kept in the store's key-value table; renaming one would orphan the value
// already saved under it.
constexpr std::string_view kSyncBookmark = "sync_bookmark";
constexpr std::string_view kSyncLastError = "sync_last_error";

}  // namespace

sync::own_files::Places OstraneCore::own_places() const {
  sync::own_files::Places places{data_dir_, std::nullopt};
  // The content path is added only when a reader is attached, because setting the sync folder
  // needs just the store and may run without content. The data directory is always included.
  if (content_ && !content_->path.empty()) places.content = content_->path;
  return places;
}

Result<model::ExportResult> OstraneCore::export_annotations(const std::filesystem::path& path) {
  // Both parts, although the export itself reads only the store.
  TRY(check_part("exportAnnotations", Part::Both));
  // The target is checked against the core's own places before the store is asked to write, so a
  // refused path returns before the export starts.
  TRY(sync::own_files::check_export_target(path, own_places()));
  return store_->export_annotations(path);
}

Result<model::MergeReport> OstraneCore::import_annotations(const std::filesystem::path& path) {
  TRY(check_part("importAnnotations", Part::Both));
  facade::ContentVerses verses(*content_);
  model::MergeReport report = TRY(store_->import_annotations(path, verses));
  // A file that was not an annotations file changed nothing: the surfaces have nothing to read again.
  if (report.files_rejected.empty()) emit(events::AnnotationsChanged{{}});
  return report;
}

Result<model::ExportResult> OstraneCore::export_markdown(const std::filesystem::path& path, bool current_book_only) {
  TRY(check_part("exportMarkdown", Part::Both));
  // The same target check as for the annotations export, again ahead of the write.
  TRY(sync::own_files::check_export_target(path, own_places()));
  facade::ContentVerses verses(*content_);
  return store_->export_markdown(path, current_book_only, verses);
}

Result<model::SetSyncFolderResult> OstraneCore::set_sync_folder(const std::optional<std::filesystem::path>& folder,
                                                                sync::SyncScope& scope) {
  TRY(check_part("setSyncFolder", Part::Store));
  // Passing no folder skips the place check and goes straight to the store. A refused folder comes
  // back as a successful result holding the refusal, not as an error, so callers must look inside
  // the value.
  if (folder) {
    if (auto refusal = sync::own_files::check_sync_folder(*folder, own_places()))
      return model::SetSyncFolderResult::refused(std::move(*refusal));
  }
  return store_->set_sync_folder(folder, scope);
}

Result<model::SyncStatus> OstraneCore::get_sync_status() const {
  TRY(check_part("getSyncStatus", Part::Store));
  return store_->sync_status();
}

Result<std::optional<model::MergeReport>> OstraneCore::sync_now() {
  TRY(check_part("syncNow", Part::Both));
  facade::ContentVerses verses(*content_);
  std::optional<model::MergeReport> report = TRY(store_->sync_now(verses));
  // No report means no event; with a report, the event goes out once the store has returned.
  if (report) emit(events::AnnotationsChanged{{}});
  return report;
}

Result<bool> OstraneCore::import_due() const {
  TRY(check_part("importDue", Part::Store));
  return store_->import_due();
}

Result<bool> OstraneCore::sync_due(std::int64_t now_ms) const {
  TRY(check_part("syncDue", Part::Store));
  // The pending time is loaded once, so the whole decision uses a single value. With a change
  // pending since 10000, a now of 11999 gives an age of 1999 and false, while 12000 gives 2000 and
  // true.
  return facade::sync_is_due(store_->pending_change_at.load(), now_ms);
}

Result<std::optional<std::string>> OstraneCore::sync_bookmark() const {
  TRY(check_part("syncBookmark", Part::Store));
  auto v = user::kv::get_kv(*store_, kSyncBookmark);
  // An empty stored value counts as no bookmark, so callers need not tell the two apart.
  if (v && v->empty()) v.reset();
  return v;
}

Result<void> OstraneCore::set_sync_error(const std::optional<std::string>& text) {
  TRY(check_part("setSyncError", Part::Store));
  // Passing no text deletes the key instead of storing an empty value; an empty string that is
  // passed is stored as it is.
  if (text) return user::kv::set_kv(*store_, kSyncLastError, *text);
  return user::kv::delete_kv(*store_, kSyncLastError);
}

}  // namespace ostrane
