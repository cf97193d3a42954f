/*
 * Pins the JSON text of the sync records and checks the reader that turns a stored merge report
 * back into a MergeReport. The writer is compared with golden strings, so key order and number
 * forms count as well as values. The reader is given the writer's own output, other layouts it
 * must accept, and damaged copies it must refuse. Most of the damaged copies are made by editing
 * the golden text of full_report with replace_once, so that function, the golden text and the
 * edits have to change together.
 */
#include <gtest/gtest.h>

#include "model/sync_records.hpp"

using namespace ostrane;
using namespace ostrane::model;

namespace {

// The counts all differ from one another, so two swapped fields would show in the golden text.
// Optional fields appear both set and unset.
MergeReport full_report() {
  MergeReport r;
  r.files_read = 2;
  r.files_rejected = {RejectedFile{std::nullopt, "x.json", "not an annotations file"},
                      RejectedFile{"dev-b", "b.json", "version 9 is newer"}};
  r.highlights_added = 3;
  r.highlights_updated = 4;
  r.notes_added = 5;
  r.notes_updated = 6;
  r.bookmarks_added = 7;
  // The largest value of an unsigned 32-bit count, which a signed 32-bit type would spoil.
  r.bookmarks_updated = 4294967295u;
  r.records_dropped = {DroppedRecord{"h1", 43003016, "bad span"}, DroppedRecord{"", std::nullopt, "no id"}};
  r.note_conflicts_recorded = 1;
  // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
  // a signed 64-bit literal, and the minus sign is applied only after the literal is read.
  r.clock_warnings = {DeviceSkew{"dev-c", "ann (linux)", 1000, -9223372036854775807 - 1, -9223372036854775807, 12}};
  return r;
}

// The reader tests cut and replace pieces of this text by exact match, so spacing and key order
// matter to them too.
const char* const FULL_JSON =
    R"J({"filesRead":2,"filesRejected":[{"deviceId":null,"fileName":"x.json","reason":"not an annotations file"},)J"
    R"J({"deviceId":"dev-b","fileName":"b.json","reason":"version 9 is newer"}],"highlightsAdded":3,)J"
    R"J("highlightsUpdated":4,"notesAdded":5,"notesUpdated":6,"bookmarksAdded":7,"bookmarksUpdated":4294967295,)J"
    R"J("recordsDropped":[{"id":"h1","verseId":43003016,"reason":"bad span"},{"id":"","verseId":null,"reason":"no id"}],)J"
    R"J("noteConflictsRecorded":1,"clockWarnings":[{"deviceId":"dev-c","deviceName":"ann (linux)","exportedAt":1000,)J"
    R"J("localNow":-9223372036854775808,"deltaMs":-9223372036854775807,"recordsLostToNewer":12}]})J";

const char* const EMPTY_JSON =
    R"J({"filesRead":0,"filesRejected":[],"highlightsAdded":0,"highlightsUpdated":0,"notesAdded":0,)J"
    R"J("notesUpdated":0,"bookmarksAdded":0,"bookmarksUpdated":0,"recordsDropped":[],"noteConflictsRecorded":0,)J"
    R"J("clockWarnings":[]})J";

// Replaces the first match only. A pattern that is not found fails the test, since the unchanged
// text would otherwise be read as a good report and hide the stale pattern.
std::string replace_once(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

}  // namespace

TEST(SyncRecordsJson, GoldenForms) {
  EXPECT_EQ(to_json(MergeReport{}), EMPTY_JSON);
  EXPECT_EQ(to_json(full_report()), FULL_JSON);
  EXPECT_EQ(to_json(PeerDevice{"0190-a", "bo (linux)", 1700000000000, 0}),
            R"J({"deviceId":"0190-a","deviceName":"bo (linux)","exportedAt":1700000000000,"importedAt":0})J");
  // The byte count is the largest unsigned 64-bit value and must come out in full digits, neither
  // negative nor rounded.
  EXPECT_EQ(to_json(ExportResult{"/home/bo/export.json", 1, 2, 3, 18446744073709551615ull}),
            R"J({"path":"/home/bo/export.json","highlights":1,"notes":2,"bookmarks":3,"bytes":18446744073709551615})J");
  // An empty path is still an "ok" result and is written as an empty string, not as null.
  EXPECT_EQ(to_json(SetSyncFolderResult::ok("")), R"J({"status":"ok","value":{"path":""}})J");
  EXPECT_EQ(to_json(SetSyncFolderResult::ok("/sync")), R"J({"status":"ok","value":{"path":"/sync"}})J");
  EXPECT_EQ(to_json(SetSyncFolderResult::refused("that folder is not writable")),
            R"J({"status":"refused","value":{"reason":"that folder is not writable"}})J");
}

TEST(SyncRecordsJson, OutsideTextsAreWrittenAsValidUtf8AndEscaped) {
  // The byte 0xff cannot occur in UTF-8 and is replaced by U+FFFD, the bytes EF BF BD. The
  // literals are split before the "b" because it is a hex digit and would be taken into the
  // escape.
  EXPECT_EQ(to_json(ExportResult{"/tmp/a\xff" "b\"\n", 0, 0, 0, 0}),
            "{\"path\":\"/tmp/a\xef\xbf\xbd" "b\\\"\\n\",\"highlights\":0,\"notes\":0,\"bookmarks\":0,\"bytes\":0}");
  // 0xc3 begins a two-byte character that the end of the string cuts short; it too becomes one
  // U+FFFD.
  EXPECT_EQ(to_json(RejectedFile{std::nullopt, "f\xc3", "r"}),
            "{\"deviceId\":null,\"fileName\":\"f\xef\xbf\xbd\",\"reason\":\"r\"}");
}

// Covers both ends, a report with nothing in it and one with the extreme numbers, so that what is
// written can be read without loss.
TEST(MergeReportReader, StoredCopyReadsBackEqual) {
  for (const auto& report : {MergeReport{}, full_report()}) {
    auto back = read_merge_report(to_json(report));
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(*back, report);
  }
}

TEST(MergeReportReader, AcceptsOtherOrdersWhitespaceArraysAndExtraKeys) {
  // Members in another order, white space between tokens and after the value.
  auto reordered = read_merge_report(
      " \t{\"clockWarnings\" : [], \"noteConflictsRecorded\":0,\"recordsDropped\":[],\"bookmarksUpdated\":0,"
      "\"bookmarksAdded\":0,\"notesUpdated\":0,\"notesAdded\":0,\"highlightsUpdated\":0,\"highlightsAdded\":0,"
      "\"filesRejected\":[],\"filesRead\":9}\r\n");
  // The one value that is not zero shows that members are found by key and not by position.
  ASSERT_TRUE(reordered.ok()) << reordered.error().message();
  EXPECT_EQ(reordered->files_read, 9u);

  // An unknown key is skipped with its value, at any level.
  auto extra = read_merge_report(replace_once(replace_once(FULL_JSON, "\"filesRead\":2", "\"x\":[{}],\"filesRead\":2"),
                                              "\"id\":\"h1\"", "\"id\":\"h1\",\"note\":{\"a\":1}"));
  // Comparing with full_report proves that the skipped values, a list and a nested object, leave
  // the neighbouring members untouched.
  ASSERT_TRUE(extra.ok()) << extra.error().message();
  EXPECT_EQ(*extra, full_report());

  // Records as arrays in key order; absent optional keys read as none.
  auto arrays = read_merge_report(
      R"J([1,[[null,"f","r"]],0,0,0,0,0,0,[["i",null,"r"],{"id":"j","reason":"s"}],0,[["d","n",1,2,1,3]]])J");
  // The array form has eleven places in key order. Forms may be mixed: one dropped record is an
  // array and the next an object without verseId, which reads as none.
  ASSERT_TRUE(arrays.ok()) << arrays.error().message();
  EXPECT_EQ(arrays->files_rejected, (std::vector<RejectedFile>{{std::nullopt, "f", "r"}}));
  EXPECT_EQ(arrays->records_dropped,
            (std::vector<DroppedRecord>{{"i", std::nullopt, "r"}, {"j", std::nullopt, "s"}}));
  EXPECT_EQ(arrays->clock_warnings, (std::vector<DeviceSkew>{{"d", "n", 1, 2, 1, 3}}));
  // Removes the null deviceId of the first rejected file; a missing key and a null give the same
  // record.
  auto no_device = read_merge_report(replace_once(FULL_JSON, "\"deviceId\":null,", ""));
  ASSERT_TRUE(no_device.ok()) << no_device.error().message();
  EXPECT_EQ(*no_device, full_report());
}

TEST(MergeReportReader, RefusesWhatTheStoredCopyMustNotBe) {
  struct Case { std::string text; const char* why; };
  std::vector<Case> cases;
  // Every required key of every record, removed one at a time.
  for (const char* member :
       {"\"filesRead\":2,", ",\"highlightsAdded\":3", ",\"highlightsUpdated\":4", ",\"notesAdded\":5",
        ",\"notesUpdated\":6", ",\"bookmarksAdded\":7", ",\"bookmarksUpdated\":4294967295",
        ",\"noteConflictsRecorded\":1", "\"fileName\":\"x.json\",", ",\"reason\":\"no id\"", "\"id\":\"h1\",",
        "\"deviceName\":\"ann (linux)\",", "\"exportedAt\":1000,", "\"localNow\":-9223372036854775808,",
        "\"deltaMs\":-9223372036854775807,", ",\"recordsLostToNewer\":12"}) {
    // Each fragment includes one neighbouring comma, so what remains is still well-formed JSON and
    // the refusal comes from the missing key.
    cases.push_back({replace_once(FULL_JSON, member, ""), member});
  }
  // Lists are required like the counts: an empty list is fine, a missing one is not.
  cases.push_back({replace_once(FULL_JSON, "\"filesRejected\":[{\"deviceId\":null,\"fileName\":\"x.json\",\"reason\":\"not an annotations file\"},{\"deviceId\":\"dev-b\",\"fileName\":\"b.json\",\"reason\":\"version 9 is newer\"}],", ""), "filesRejected"});
  cases.push_back({replace_once(FULL_JSON, ",\"recordsDropped\":[{\"id\":\"h1\",\"verseId\":43003016,\"reason\":\"bad span\"},{\"id\":\"\",\"verseId\":null,\"reason\":\"no id\"}]", ""), "recordsDropped"});
  cases.push_back({replace_once(FULL_JSON, ",\"clockWarnings\":[{\"deviceId\":\"dev-c\",\"deviceName\":\"ann (linux)\",\"exportedAt\":1000,\"localNow\":-9223372036854775808,\"deltaMs\":-9223372036854775807,\"recordsLostToNewer\":12}]", ""), "clockWarnings"});
  // A key given twice, at the top and inside a record.
  cases.push_back({replace_once(FULL_JSON, "\"filesRead\":2", "\"filesRead\":2,\"filesRead\":2"), "dup top"});
  // The second value differs from the first; neither may quietly win.
  cases.push_back({replace_once(FULL_JSON, "\"id\":\"h1\"", "\"id\":\"h1\",\"id\":\"h2\""), "dup inner"});
  // Types and widths.
  cases.push_back({replace_once(FULL_JSON, "\"filesRead\":2", "\"filesRead\":4294967296"), "u32 overflow"});
  cases.push_back({replace_once(FULL_JSON, "\"filesRead\":2", "\"filesRead\":-1"), "negative count"});
  // 2.0 is a whole number, but a count must be written without a fraction.
  cases.push_back({replace_once(FULL_JSON, "\"filesRead\":2", "\"filesRead\":2.0"), "float count"});
  // One past the largest signed 32-bit value, 2147483647. The export time below is likewise one
  // past the signed 64-bit range.
  cases.push_back({replace_once(FULL_JSON, "\"verseId\":43003016", "\"verseId\":2147483648"), "i32 overflow"});
  cases.push_back({replace_once(FULL_JSON, "\"exportedAt\":1000", "\"exportedAt\":9223372036854775808"), "i64 overflow"});
  cases.push_back({replace_once(FULL_JSON, "\"exportedAt\":1000", "\"exportedAt\":\"1000\""), "string time"});
  cases.push_back({replace_once(FULL_JSON, "\"fileName\":\"x.json\"", "\"fileName\":null"), "null string"});
  cases.push_back({replace_once(FULL_JSON, "\"clockWarnings\":[", "\"clockWarnings\":{\"a\":"), "object for list"});
  // Null is allowed for the device of a rejected file, but a clock warning must name its device.
  cases.push_back({replace_once(FULL_JSON, "\"deviceId\":\"dev-c\"", "\"deviceId\":null"), "null required id"});
  // Array forms of the wrong length.
  cases.push_back({R"J([1,[],0,0,0,0,0,0,[],0])J", "10 of 11"});
  cases.push_back({R"J([1,[],0,0,0,0,0,0,[],0,[],0])J", "12 of 11"});
  // The array form has no way to leave out an optional member, so two values do not make a
  // RejectedFile; a null has to hold the first place.
  cases.push_back({R"J([1,[["f","r"]],0,0,0,0,0,0,[],0,[]])J", "short RejectedFile"});
  // Not one JSON value.
  cases.push_back({std::string(FULL_JSON) + " {}", "trailing value"});
  // JSON allows space, tab, line feed and carriage return between tokens. A general character test
  // such as isspace would also let the form feed through.
  cases.push_back({std::string(FULL_JSON) + "\f", "form feed is no JSON white space"});
  cases.push_back({"", "empty"});
  // Well-formed JSON, but not a record.
  cases.push_back({"null", "null"});
  for (const auto& c : cases) {
    auto r = read_merge_report(c.text);
    EXPECT_FALSE(r.ok()) << c.why;
    // EXPECT_FALSE does not stop the loop, so the error is read only when there is one.
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind(), Error::Kind::Json) << c.why;
    }
  }
}

// The detail names the key in its JSON spelling, notesAdded, not in the spelling of the C++ field.
TEST(MergeReportReader, MessagesComeFromTheRecordRules) {
  auto missing = read_merge_report(replace_once(EMPTY_JSON, "\"notesAdded\":0,", ""));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().detail(), "missing field `notesAdded`");
  auto dup = read_merge_report(replace_once(EMPTY_JSON, "\"filesRead\":0", "\"filesRead\":0,\"filesRead\":1"));
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error().detail(), "duplicate field `filesRead`");
}

TEST(SyncRecordsJson, SyncStatusGoldenForms) {
  // Values that are not set are written as null and empty lists as [], so the keys are present in
  // either state.
  SyncStatus none;
  none.device_id = "0190-dev";
  none.device_name = "bo (linux)";
  EXPECT_EQ(to_json(none),
            R"J({"folder":null,"deviceId":"0190-dev","deviceName":"bo (linux)","lastExportAt":null,"lastImportAt":null,)J"
            R"J("peers":[],"noteConflicts":[],"staleHighlights":0,"staleNotes":0,"lastReport":null,"lastError":null})J");

  SyncStatus full = none;
  full.folder = "/home/bo/Sync";
  full.last_export_at = 1700000000000;
  // Zero is a time that has been set and must come out as 0, not as null.
  full.last_import_at = 0;
  full.peers = {PeerDevice{"0191-peer", "", 0, 0}};
  NoteConflict conflict;
  conflict.id = "c1";
  conflict.note_id = "n1";
  conflict.body = NoteBody{NoteBody::Text{"older words"}};
  conflict.updated_at = 5;
  conflict.device_id = "0191-peer";
  conflict.device_name = "ann (linux)";
  full.note_conflicts = {conflict};
  full.stale_highlights = 2;
  full.stale_notes = 1;
  full.last_report = MergeReport{};
  full.last_error = "I/O error: Permission denied";
  // The conflict is written on its own and spliced into the expected text, so this test settles
  // where it stands in the status and not its full form.
  std::string conflict_json;
  write_json(conflict_json, conflict);
  EXPECT_EQ(to_json(full),
            R"J({"folder":"/home/bo/Sync","deviceId":"0190-dev","deviceName":"bo (linux)","lastExportAt":1700000000000,)J"
            R"J("lastImportAt":0,"peers":[{"deviceId":"0191-peer","deviceName":"","exportedAt":0,"importedAt":0}],)J"
            R"J("noteConflicts":[)J" + conflict_json +
                R"J(],"staleHighlights":2,"staleNotes":1,"lastReport":)J" + std::string(EMPTY_JSON) +
                R"J(,"lastError":"I/O error: Permission denied"})J");
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // conflict opens with its id.
  EXPECT_EQ(conflict_json.rfind(R"J({"id":"c1",)J", 0), 0u);
}
