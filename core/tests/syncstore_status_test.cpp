// The sync status: what it reads and how it tolerates a missing or damaged folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "sync/folder.hpp"
#include "syncstore_fixture.hpp"

using namespace syncstore_test;
namespace fs = std::filesystem;

namespace {

// The directory shared exists on disk but is not configured: a test that wants peers has to store
// its path under sync_folder itself.
class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    store = store_test::open_store(dir.file("ostrane.sqlite"), clock);
    // A fatal failure in SetUp makes gtest skip the test body, so status() is not run on a null
    // store.
    ASSERT_TRUE(store);
    shared = fs::path(dir.file("shared"));
    fs::create_directory(shared);
  }
  model::SyncStatus status() {
    auto r = store->sync_status();
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
    return r.ok() ? *r : model::SyncStatus{};
  }
  // A failing ASSERT leaves only this helper; the calling test goes on.
  void set(const std::string& k, const std::string& v) { ASSERT_TRUE(user::kv::set_kv(*store, k, v).ok()); }
  TempDir dir;
  TestClock clock;
  std::unique_ptr<user::Store> store;
  fs::path shared;
};

}  // namespace

// The first round leaves sync_folder unset and the second stores an empty text; both must read as
// no folder. The word absent is only a label for failure messages.
TEST_F(Status, WithoutAFolderEverythingElseIsFilled) {
  for (const char* folder : {"absent", ""}) {
    if (std::string(folder) == "") set("sync_folder", "");
    set("last_export_at", "11");
    set("sync_last_error", "");
    const model::SyncStatus s = status();
    EXPECT_EQ(s.folder, std::nullopt) << folder;
    EXPECT_TRUE(s.peers.empty());
    EXPECT_EQ(s.device_id, store->device_id());
    EXPECT_EQ(s.device_name, "Test device");
    EXPECT_EQ(s.last_export_at, 11);
    EXPECT_EQ(s.last_import_at, std::nullopt);
    EXPECT_EQ(s.last_error, std::nullopt);  // the empty text reads as none
    EXPECT_EQ(s.last_report, std::nullopt);
  }
  std::string json;
  model::write_json(json, status());
  // Values that are not there are written as null rather than left out, and the order of the
  // members is part of the comparison.
  EXPECT_EQ(json, "{\"folder\":null,\"deviceId\":\"" + store->device_id() +
                      "\",\"deviceName\":\"Test device\",\"lastExportAt\":11,\"lastImportAt\":null,\"peers\":[],"
                      "\"noteConflicts\":[],\"staleHighlights\":0,\"staleNotes\":0,\"lastReport\":null,"
                      "\"lastError\":null}");
}

TEST_F(Status, PeersFromTheFolder) {
  set("sync_folder", shared.string());
  set("last_import_at", "900");
  // The temporary stream closes at the end of the statement, so the content is written out before
  // status() reads it.
  std::ofstream(shared / (PEER + ".ostrane-annotations.json")) << json_of(peer_file(PEER, "Phone", 1234));
  std::ofstream(shared / (PEER2 + ".ostrane-annotations.json")) << "not an annotations file";
  // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so a
  // status that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo((shared / "fifo.ostrane-annotations.json").c_str(), 0600), 0);
  fs::create_directory(shared / "dir.ostrane-annotations.json");
  std::ofstream(shared / (store->device_id() + ".ostrane-annotations.json")) << "own";
  const model::SyncStatus s = status();
  EXPECT_EQ(s.folder, shared.string());
  // An entry that does not read as a peer file is still listed, with the id taken from the name
  // before the suffix, an empty name and time 0. The store's own file is left out. The single
  // last_import_at, 900, shows on each peer, and comparing vectors fixes the order too.
  EXPECT_EQ(s.peers, (std::vector<model::PeerDevice>{
                         {PEER, "Phone", 1234, 900},
                         {PEER2, "", 0, 900},
                         {"dir", "", 0, 900},
                         {"fifo", "", 0, 900},
                     }));

  // A folder that vanished still shows its setting, with no peers and no error.
  fs::remove_all(shared);
  const model::SyncStatus gone = status();
  EXPECT_EQ(gone.folder, shared.string());
  EXPECT_TRUE(gone.peers.empty());
}

TEST_F(Status, CountsReportAndError) {
  // Highlight a is stale and live, b stale and deleted, c live and not stale, so the count is 1.
  // Of the two conflicts only k1 is unseen, and only k1 is expected in the status.
  exec(*store, "INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, stale, "
               "created_at, updated_at, deleted_at, device_id, content_version) VALUES "
               "('a', 1001001, '', '', NULL, NULL, 'amber', 1, 1, 2, NULL, 'd', 'c'),"
               "('b', 1001001, '', '', NULL, NULL, 'amber', 1, 1, 2, 2, 'd', 'c'),"
               "('c', 1001001, '', '', NULL, NULL, 'amber', 0, 1, 2, NULL, 'd', 'c');"
               "INSERT INTO notes (id, verse_id, quote, content_sha256, start_offset, end_offset, body_kind, "
               "body_text, body_blob, body_mime, stale, created_at, updated_at, deleted_at, device_id, "
               "content_version, scope) VALUES ('n', 1001001, '', '', NULL, NULL, 'text', 't', NULL, NULL, 1, 1, 2, "
               "NULL, 'd', 'c', 'verse');"
               "INSERT INTO note_conflicts (id, note_id, body_kind, body_text, body_blob, body_mime, updated_at, "
               "device_id, device_name, seen) VALUES ('k1', 'n', 'text', 'lost', NULL, NULL, 5, 'x', 'X', 0),"
               "('k2', 'n', 'text', 'seen', NULL, NULL, 6, 'x', 'X', 1);");
  model::MergeReport report;
  report.files_read = 2;
  report.files_rejected.push_back({std::nullopt, "f.json", "why"});
  std::string stored;
  model::write_json(stored, report);
  set("last_report", stored);
  set("sync_last_error", "I/O error: gone");
  model::SyncStatus s = status();
  EXPECT_EQ(s.stale_highlights, 1u);  // the tombstone does not count
  EXPECT_EQ(s.stale_notes, 1u);
  ASSERT_EQ(s.note_conflicts.size(), 1u);
  EXPECT_EQ(s.note_conflicts[0].id, "k1");
  EXPECT_EQ(s.last_report, report);
  EXPECT_EQ(s.last_error, "I/O error: gone");

  // A report of a build that had no clockWarnings does not read, and shows as none.
  const std::string old = stored.substr(0, stored.find(",\"clockWarnings\"")) + "}";
  set("last_report", old);
  EXPECT_EQ(status().last_report, std::nullopt);
}

TEST_F(Status, APeerFileIsReadAgainWheneverItChanges) {
  set("sync_folder", shared.string());
  const fs::path file = shared / (PEER + ".ostrane-annotations.json");
  // Each call takes a new status, and at() throws when no peer is listed instead of reading past
  // the end. The last field stays 0 below because this test does not set last_import_at.
  auto peer = [&] { return status().peers.at(0); };
  std::ofstream(file) << json_of(peer_file(PEER, "Phone", 1234));
  EXPECT_EQ(peer(), (model::PeerDevice{PEER, "Phone", 1234, 0}));
  EXPECT_EQ(peer(), (model::PeerDevice{PEER, "Phone", 1234, 0}));

  // Replaced by a rename, as a syncing device publishes: another file.
  std::ofstream(shared / "next") << json_of(peer_file(PEER, "Tablet", 5678));
  // The name next lacks the peer suffix, so the file counts as a peer only once the rename has put
  // it, complete, in place of the old one.
  fs::rename(shared / "next", file);
  EXPECT_EQ(peer(), (model::PeerDevice{PEER, "Tablet", 5678, 0}));

  // Rewritten in place at the same size: its modification time tells.
  const struct timespec times[2] = {{1'000'000, 0}, {1'000'000, 0}};
  // Tablex and 5679 are as long as Tablet and 5678, which keeps the size. The time is set after
  // the write, because writing changes it.
  std::ofstream(file) << json_of(peer_file(PEER, "Tablex", 5679));
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(peer(), (model::PeerDevice{PEER, "Tablex", 5679, 0}));
  // This differs from the previous time by one nanosecond, so a comparison of whole seconds would
  // still show Tablex.
  const struct timespec later[2] = {{1'000'000, 1}, {1'000'000, 1}};
  std::ofstream(file) << json_of(peer_file(PEER, "Tabley", 5670));
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
  EXPECT_EQ(peer(), (model::PeerDevice{PEER, "Tabley", 5670, 0}));

  // Damaged, then gone and back.
  std::ofstream(file) << "not an annotations file";
  // The name and time read earlier must not linger once the file no longer parses.
  EXPECT_EQ(peer(), (model::PeerDevice{PEER, "", 0, 0}));
  fs::remove(file);
  EXPECT_TRUE(status().peers.empty());
  std::ofstream(file) << json_of(peer_file(PEER, "Phone", 1234));
  EXPECT_EQ(peer(), (model::PeerDevice{PEER, "Phone", 1234, 0}));
}
