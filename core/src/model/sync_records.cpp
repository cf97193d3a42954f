/*
 * Turns sync and export results into compact JSON and reads a stored merge report back. The
 * writers share one json::Writer and call one another, so a status can embed a whole report; the
 * string overloads run the same code through a temporary writer. In the other direction
 * read_merge_report parses the text, then record readers check and fill each struct. The report's
 * writer and reader must agree on key names and on which keys may be null.
 */
#include "model/sync_records.hpp"

#include "json/json.hpp"
#include "json/read.hpp"
#include "text/utf8.hpp"

namespace ostrane::model {

namespace {

// Gives the writer valid UTF-8 whatever the source of the text: valid text goes in as it is, and a
// converted copy is made just for the rest, so a bad file name cannot spoil the JSON around it.
void put_text(json::Writer& w, std::string_view s) {
  if (text::is_valid_utf8(s)) {
    w.string(s);
  } else {
    w.string(text::to_valid_utf8(s));
  }
}
void opt_text(json::Writer& w, const std::optional<std::string>& s) {
  if (s) put_text(w, *s); else w.null();
}

// Calls the element type's write_json for each item in order. An empty list gives [], not null,
// which matters because list_of refuses anything but an array.
template <class T>
void put_list(json::Writer& w, const std::vector<T>& list) {
  w.begin_array();
  for (const auto& item : list) write_json(w, item);
  w.end_array();
}

}  // namespace

void write_json(json::Writer& w, const RejectedFile& v) {
  w.begin_object().key("deviceId");
  opt_text(w, v.device_id);
  w.key("fileName");
  put_text(w, v.file_name);
  w.key("reason");
  put_text(w, v.reason);
  w.end_object();
}

void write_json(json::Writer& w, const DroppedRecord& v) {
  w.begin_object().key("id");
  put_text(w, v.id);
  w.key("verseId");
  if (v.verse_id) w.integer(*v.verse_id); else w.null();
  w.key("reason");
  put_text(w, v.reason);
  w.end_object();
}

// The times and the difference are signed: an export stamped 4000 against a local clock of 1000
// has a delta_ms of -3000. The difference is written as it stands, not worked out again from the
// two times.
void write_json(json::Writer& w, const DeviceSkew& v) {
  w.begin_object().key("deviceId");
  put_text(w, v.device_id);
  w.key("deviceName");
  put_text(w, v.device_name);
  w.key("exportedAt").integer(v.exported_at);
  w.key("localNow").integer(v.local_now);
  w.key("deltaMs").integer(v.delta_ms);
  w.key("recordsLostToNewer").uinteger(v.records_lost_to_newer);
  w.end_object();
}

// Keys follow the field order of read_report_value. All eleven are written, zero counts and empty
// lists included, because that reader requires each of them.
void write_json(json::Writer& w, const MergeReport& v) {
  w.begin_object();
  w.key("filesRead").uinteger(v.files_read);
  w.key("filesRejected");
  put_list(w, v.files_rejected);
  w.key("highlightsAdded").uinteger(v.highlights_added);
  w.key("highlightsUpdated").uinteger(v.highlights_updated);
  w.key("notesAdded").uinteger(v.notes_added);
  w.key("notesUpdated").uinteger(v.notes_updated);
  w.key("bookmarksAdded").uinteger(v.bookmarks_added);
  w.key("bookmarksUpdated").uinteger(v.bookmarks_updated);
  w.key("recordsDropped");
  put_list(w, v.records_dropped);
  w.key("noteConflictsRecorded").uinteger(v.note_conflicts_recorded);
  w.key("clockWarnings");
  put_list(w, v.clock_warnings);
  w.end_object();
}

void write_json(json::Writer& w, const PeerDevice& v) {
  w.begin_object().key("deviceId");
  put_text(w, v.device_id);
  w.key("deviceName");
  put_text(w, v.device_name);
  w.key("exportedAt").integer(v.exported_at);
  w.key("importedAt").integer(v.imported_at);
  w.end_object();
}

void write_json(json::Writer& w, const ExportResult& v) {
  w.begin_object().key("path");
  put_text(w, v.path);
  w.key("highlights").uinteger(v.highlights);
  w.key("notes").uinteger(v.notes);
  w.key("bookmarks").uinteger(v.bookmarks);
  w.key("bytes").uinteger(v.bytes);
  w.end_object();
}

// One text field serves both outcomes, so the status picks the inner key as well as the tag:
// refused("x") gives {"status":"refused","value":{"reason":"x"}}, while ok("") gives a path of "".
void write_json(json::Writer& w, const SetSyncFolderResult& v) {
  const bool is_ok = v.status == SetSyncFolderResult::Status::Ok;
  w.begin_object().key("status").string(is_ok ? "ok" : "refused");
  w.key("value").begin_object().key(is_ok ? "path" : "reason");
  put_text(w, v.text);
  w.end_object().end_object();
}

void write_json(json::Writer& w, const SyncStatus& v) {
  w.begin_object().key("folder");
  opt_text(w, v.folder);
  w.key("deviceId");
  put_text(w, v.device_id);
  w.key("deviceName");
  put_text(w, v.device_name);
  w.key("lastExportAt");
  if (v.last_export_at) w.integer(*v.last_export_at); else w.null();
  w.key("lastImportAt");
  if (v.last_import_at) w.integer(*v.last_import_at); else w.null();
  w.key("peers");
  put_list(w, v.peers);
  w.key("noteConflicts");
  put_list(w, v.note_conflicts);
  w.key("staleHighlights").uinteger(v.stale_highlights);
  w.key("staleNotes").uinteger(v.stale_notes);
  w.key("lastReport");
  // The report is nested as an object through the same writer, not as a string holding JSON.
  if (v.last_report) write_json(w, *v.last_report); else w.null();
  w.key("lastError");
  opt_text(w, v.last_error);
  w.end_object();
}

namespace {

// The writer as first argument selects the json::Writer overload, so the string overloads that
// call this do not end up calling themselves. Text already in out is kept.
template <class T>
void write_with(std::string& out, const T& v) {
  json::Writer w;
  write_json(w, v);
  out += w.str();
}

// ---- reading the stored report ----

template <class T, class F>
auto list_of(F read_item) {
  // Captures the item reader by value, since the returned function is kept inside a static record
  // reader after this call has ended.
  return [read_item](const json::Value& v) -> Result<std::vector<T>> {
    if (!v.is_array()) return json::invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(v.as_array().size());
    // TRY leaves the function with the first item's error, so one bad record fails the whole list
    // and no partial list is returned.
    for (const auto& item : v.as_array()) out.push_back(TRY(read_item(item)));
    return out;
  };
}

Result<RejectedFile> read_rejected_file(const json::Value& v) {
  // Built on the first call and reused afterwards. The order of the fields is also the order of
  // the elements in the array form.
  static const auto reader = json::RecordReader<RejectedFile>("RejectedFile")
                                 .optional("deviceId", &RejectedFile::device_id, json::read_optional_string)
                                 .field("fileName", &RejectedFile::file_name, json::read_string)
                                 .field("reason", &RejectedFile::reason, json::read_string);
  return reader.read(v);
}

Result<DroppedRecord> read_dropped_record(const json::Value& v) {
  static const auto reader = json::RecordReader<DroppedRecord>("DroppedRecord")
                                 .field("id", &DroppedRecord::id, json::read_string)
                                 .optional("verseId", &DroppedRecord::verse_id, json::read_optional_i32)
                                 .field("reason", &DroppedRecord::reason, json::read_string);
  return reader.read(v);
}

Result<DeviceSkew> read_device_skew(const json::Value& v) {
  static const auto reader = json::RecordReader<DeviceSkew>("DeviceSkew")
                                 .field("deviceId", &DeviceSkew::device_id, json::read_string)
                                 .field("deviceName", &DeviceSkew::device_name, json::read_string)
                                 .field("exportedAt", &DeviceSkew::exported_at, json::read_i64)
                                 .field("localNow", &DeviceSkew::local_now, json::read_i64)
                                 .field("deltaMs", &DeviceSkew::delta_ms, json::read_i64)
                                 .field("recordsLostToNewer", &DeviceSkew::records_lost_to_newer, json::read_u32);
  return reader.read(v);
}

// A key added with field becomes required, so a report stored without it would no longer read;
// optional is the form that tolerates a missing key. Each list hands its items to the record
// reader for their type.
Result<MergeReport> read_report_value(const json::Value& v) {
  static const auto reader =
      json::RecordReader<MergeReport>("MergeReport")
          .field("filesRead", &MergeReport::files_read, json::read_u32)
          .field("filesRejected", &MergeReport::files_rejected, list_of<RejectedFile>(read_rejected_file))
          .field("highlightsAdded", &MergeReport::highlights_added, json::read_u32)
          .field("highlightsUpdated", &MergeReport::highlights_updated, json::read_u32)
          .field("notesAdded", &MergeReport::notes_added, json::read_u32)
          .field("notesUpdated", &MergeReport::notes_updated, json::read_u32)
          .field("bookmarksAdded", &MergeReport::bookmarks_added, json::read_u32)
          .field("bookmarksUpdated", &MergeReport::bookmarks_updated, json::read_u32)
          .field("recordsDropped", &MergeReport::records_dropped, list_of<DroppedRecord>(read_dropped_record))
          .field("noteConflictsRecorded", &MergeReport::note_conflicts_recorded, json::read_u32)
          .field("clockWarnings", &MergeReport::clock_warnings, list_of<DeviceSkew>(read_device_skew));
  return reader.read(v);
}

}  // namespace

void write_json(std::string& out, const RejectedFile& v) { write_with(out, v); }
void write_json(std::string& out, const DroppedRecord& v) { write_with(out, v); }
void write_json(std::string& out, const DeviceSkew& v) { write_with(out, v); }
void write_json(std::string& out, const MergeReport& v) { write_with(out, v); }
void write_json(std::string& out, const PeerDevice& v) { write_with(out, v); }
void write_json(std::string& out, const ExportResult& v) { write_with(out, v); }
void write_json(std::string& out, const SetSyncFolderResult& v) { write_with(out, v); }
void write_json(std::string& out, const SyncStatus& v) { write_with(out, v); }

// Parsing and shape checks are separate steps, and a failure in either is returned at once, so the
// caller gets a complete report or an error.
Result<MergeReport> read_merge_report(std::string_view stored) {
  const json::Value v = TRY(json::parse(stored));
  return read_report_value(v);
}

}  // namespace ostrane::model
