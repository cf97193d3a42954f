#pragma once
// What the sync and export services answer: merge reports, the sync status, export results
// and the outcome of choosing a sync folder, with their compact JSON forms. A merge report is
// also kept in the store and read back with read_merge_report.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "model/annotation_records.hpp"
#include "model/json_text.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"

namespace ostrane::model {

// Times are milliseconds since the Unix epoch; counts are unsigned 32-bit.

struct RejectedFile {
  std::optional<std::string> device_id;  // none when the file named no device that could be read
  std::string file_name;
  std::string reason;
  bool operator==(const RejectedFile&) const = default;
};

struct DroppedRecord {
  std::string id;  // "" when the file gave none that could be read
  std::optional<VerseId> verse_id;
  std::string reason;
  bool operator==(const DroppedRecord&) const = default;
};

// A clock warning about one file.
struct DeviceSkew {
  std::string device_id;
  std::string device_name;
  std::int64_t exported_at = 0;
  std::int64_t local_now = 0;
  std::int64_t delta_ms = 0;  // local_now - exported_at
  std::uint32_t records_lost_to_newer = 0;
  bool operator==(const DeviceSkew&) const = default;
};

struct MergeReport {
  std::uint32_t files_read = 0;
  std::vector<RejectedFile> files_rejected;
  std::uint32_t highlights_added = 0;
  std::uint32_t highlights_updated = 0;
  std::uint32_t notes_added = 0;
  std::uint32_t notes_updated = 0;
  std::uint32_t bookmarks_added = 0;
  std::uint32_t bookmarks_updated = 0;
  std::vector<DroppedRecord> records_dropped;
  std::uint32_t note_conflicts_recorded = 0;
  std::vector<DeviceSkew> clock_warnings;
  bool operator==(const MergeReport&) const = default;
};

struct PeerDevice {
  std::string device_id;    // from the peer file's name
  std::string device_name;  // "" when the file does not read
  std::int64_t exported_at = 0;  // 0 when the file does not read
  std::int64_t imported_at = 0;  // this device's last import; 0 when never
  bool operator==(const PeerDevice&) const = default;
};

// The sync settings pane's view.
struct SyncStatus {
  std::optional<std::string> folder;  // none when no folder is set
  std::string device_id;
  std::string device_name;
  std::optional<std::int64_t> last_export_at;
  std::optional<std::int64_t> last_import_at;
  std::vector<PeerDevice> peers;  // [] without a folder
  std::vector<NoteConflict> note_conflicts;
  std::uint32_t stale_highlights = 0;
  std::uint32_t stale_notes = 0;
  std::optional<MergeReport> last_report;  // none when absent or its stored copy does not read
  std::optional<std::string> last_error;
  bool operator==(const SyncStatus&) const = default;
};

struct ExportResult {
  std::string path;
  std::uint32_t highlights = 0;
  std::uint32_t notes = 0;
  std::uint32_t bookmarks = 0;
  std::uint64_t bytes = 0;
  bool operator==(const ExportResult&) const = default;
};

// {"status":"ok","value":{"path":…}} or {"status":"refused","value":{"reason":…}}.
struct SetSyncFolderResult {
  enum class Status : std::uint8_t { Ok, Refused };
  Status status = Status::Ok;
  std::string text;  // Ok: the folder now in force ("" when syncing was switched off); Refused: why

  static SetSyncFolderResult ok(std::string path) { return {Status::Ok, std::move(path)}; }
  static SetSyncFolderResult refused(std::string reason) { return {Status::Refused, std::move(reason)}; }
  bool operator==(const SetSyncFolderResult&) const = default;
};

// Compact JSON writers: keys in declared order, every key present, none as null. Texts that
// are not valid UTF-8 (paths, reasons from outside) are written with U+FFFD in their place.
void write_json(std::string& out, const RejectedFile& v);
void write_json(std::string& out, const DroppedRecord& v);
void write_json(std::string& out, const DeviceSkew& v);
void write_json(std::string& out, const MergeReport& v);
void write_json(std::string& out, const PeerDevice& v);
void write_json(std::string& out, const ExportResult& v);
void write_json(std::string& out, const SetSyncFolderResult& v);
void write_json(std::string& out, const SyncStatus& v);

// The same forms into a streaming writer, for nesting.
void write_json(json::Writer& w, const RejectedFile& v);
void write_json(json::Writer& w, const DroppedRecord& v);
void write_json(json::Writer& w, const DeviceSkew& v);
void write_json(json::Writer& w, const MergeReport& v);
void write_json(json::Writer& w, const PeerDevice& v);
void write_json(json::Writer& w, const ExportResult& v);
void write_json(json::Writer& w, const SetSyncFolderResult& v);
void write_json(json::Writer& w, const SyncStatus& v);


// Reads the stored copy of a report: one JSON value; records as objects (any member order,
// unknown keys skipped, a repeated key refused) or arrays in key order; every key required but
// "verseId" and "deviceId", which may be absent or null. Error::Json on any failure.
Result<MergeReport> read_merge_report(std::string_view stored);

}  // namespace ostrane::model
