// The facade's operations over sync and export.
//
// The store, and the sync services over it, are not in this build yet: past its part check
// each operation answers as a build without the store does. Wiring one means replacing its
// last line with the store call.
#include "ostrane/core.hpp"

namespace ostrane {

using facade::Part;

namespace {
Error sync_unbuilt(std::string_view operation, Part need) {
  return Error::part_missing(std::string(operation), facade::part_name(need));
}
}  // namespace

Result<model::ExportResult> OstraneCore::export_annotations(const std::filesystem::path&) {
  // Both parts, although the export itself reads only the store.
  TRY(check_part("exportAnnotations", Part::Both));
  return sync_unbuilt("exportAnnotations", Part::Both);
}

Result<model::MergeReport> OstraneCore::import_annotations(const std::filesystem::path&) {
  TRY(check_part("importAnnotations", Part::Both));
  return sync_unbuilt("importAnnotations", Part::Both);
}

Result<model::ExportResult> OstraneCore::export_markdown(const std::filesystem::path&, bool) {
  TRY(check_part("exportMarkdown", Part::Both));
  return sync_unbuilt("exportMarkdown", Part::Both);
}

Result<model::SetSyncFolderResult> OstraneCore::set_sync_folder(const std::optional<std::filesystem::path>&,
                                                                sync::SyncScope&) {
  TRY(check_part("setSyncFolder", Part::Store));
  return sync_unbuilt("setSyncFolder", Part::Store);
}

Result<model::SyncStatus> OstraneCore::get_sync_status() const {
  TRY(check_part("getSyncStatus", Part::Store));
  return sync_unbuilt("getSyncStatus", Part::Store);
}

Result<std::optional<model::MergeReport>> OstraneCore::sync_now() {
  TRY(check_part("syncNow", Part::Both));
  return sync_unbuilt("syncNow", Part::Both);
}

Result<bool> OstraneCore::import_due() const {
  TRY(check_part("importDue", Part::Store));
  return sync_unbuilt("importDue", Part::Store);
}

// With the store: p = pending_change_at (atomic, no lock); true exactly when p != 0 and
// now_ms - p >= 2000 as a signed 64-bit difference (saturating).
Result<bool> OstraneCore::sync_due(std::int64_t) const {
  TRY(check_part("syncDue", Part::Store));
  return sync_unbuilt("syncDue", Part::Store);
}

Result<std::optional<std::string>> OstraneCore::sync_bookmark() const {
  TRY(check_part("syncBookmark", Part::Store));
  return sync_unbuilt("syncBookmark", Part::Store);
}

Result<void> OstraneCore::set_sync_error(const std::optional<std::string>&) {
  TRY(check_part("setSyncError", Part::Store));
  return sync_unbuilt("setSyncError", Part::Store);
}

}  // namespace ostrane
