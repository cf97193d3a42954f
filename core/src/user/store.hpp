#pragma once
// The handle to the user's annotations database: one connection behind one mutex, this
// installation's identity, the content version new rows are stamped with, the one clock,
// and the change tracking the sync loop polls.
//
// Locking: every database access holds the store's mutex. Functions that take a
// db::Connection& (kv::get_kv(conn, ...), notes::record_conflict, anchors::stale_counts,
// Row::from_row) take no lock, so callers that already hold one (sync merges) use those;
// functions that take a Store& lock for themselves and must not be called while holding it.
// The content database's lock is never held together with this one.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "model/sync_records.hpp"
#include "model/sync_scope.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"
#include "refs/verse_range.hpp"

namespace ostrane::sync {
struct SyncFile;
struct InputFile;
}  // namespace ostrane::sync

namespace ostrane::user {

class VerseText;
struct PeerPosition;  // user/position.hpp
using PeerPositions = std::map<std::string, PeerPosition>;

// The outcome of a re-anchoring pass: anchors given new offsets or digests, anchors marked stale.
struct ReanchorCounts {
  std::uint32_t moved = 0;
  std::uint32_t flagged = 0;
  bool operator==(const ReanchorCounts&) const = default;
};

// Milliseconds since the Unix epoch; 0 for a time before it. Safe to call from any thread.
using Clock = std::function<std::int64_t()>;
std::int64_t system_clock_ms();
// Whole seconds times 1,000 plus the sub-second part in milliseconds; 0 before the epoch.
std::int64_t clock_ms_from(std::chrono::nanoseconds since_epoch);

// The connection while the store's mutex is held; the mutex is released on destruction.
class LockedConn {
 public:
  LockedConn(std::unique_lock<std::mutex> lock, db::Connection& conn) : lock_(std::move(lock)), conn_(&conn) {}
  db::Connection& operator*() const { return *conn_; }
  db::Connection* operator->() const { return conn_; }
  db::Connection& get() const { return *conn_; }

 private:
  std::unique_lock<std::mutex> lock_;
  db::Connection* conn_;
};

class Store {
 public:
  static constexpr const char* FILE_NAME = "ostrane.sqlite";

  // Opens (creating when missing) and migrates the database at path. The clock defaults to
  // the system's wall clock.
  static Result<std::unique_ptr<Store>> open(const std::string& path, std::string device_name,
                                             std::string content_version, Clock clock = system_clock_ms);

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& device_id() const { return device_id_; }
  const std::string& device_name() const { return device_name_; }
  const std::string& content_version() const { return content_version_; }
  const Clock& clock() const { return clock_; }
  std::int64_t now() const { return clock_(); }

  // Takes the connection's mutex. A holder that failed abruptly released it on unwinding;
  // the connection is then used as it is (an open transaction was rolled back by its guard).
  LockedConn lock() { return LockedConn(std::unique_lock<std::mutex>(mu_), conn_); }

  // Runs f with the locked connection and returns what it returns.
  template <class F>
  auto with_conn(F&& f) -> decltype(f(std::declval<db::Connection&>())) {
    LockedConn c = lock();
    return f(c.get());
  }

  // Records a local change: a fresh clock reading into pending_change_at, then the counter up.
  // Called after a successful change, with the mutex released.
  void mark_changed();

  // --- Highlights (verse texts are read through verses before the mutex is taken) ---
  // One highlight per verse of the range that holds a word of the selection, in verse order.
  // With an id (one verse only) the cleared highlight of that id is put back.
  Result<std::vector<model::Highlight>> set_highlight(const model::SetHighlightArgs& args, const VerseText& verses);
  // Tombstones every live highlight in the range; the number tombstoned.
  Result<std::uint32_t> clear_highlight(VerseId start, VerseId end);
  // Live highlights by verse_id, created_at, id.
  Result<std::vector<model::Highlight>> list_highlights(VerseId start, VerseId end);
  Result<std::vector<model::Highlight>> list_all_highlights();

  // --- Notes ---
  // Creates a note (no id), or edits, moves or revives the note of that id. A verse note's
  // text is read through verses before the mutex is taken.
  Result<model::Note> upsert_note(const model::UpsertNoteArgs& args, const VerseText& verses);
  // Tombstones the live note; false when no live note has the id.
  Result<bool> delete_note(std::string_view id);
  // Live notes of every scope whose stored id lies in the range, by verse_id, created_at, id.
  Result<std::vector<model::Note>> list_notes(const VerseRange& range);
  Result<std::vector<model::Note>> list_all_notes();
  // Unseen note conflicts, newest updated_at first, then by id.
  Result<std::vector<model::NoteConflict>> list_note_conflicts();

  // --- Preferences: stored under "pref." + key; no local change ---
  Result<void> set_pref(const model::SetPrefArgs& args);

  // --- Re-anchoring (no local change is recorded) ---
  // A full pass when the content version differs from "content_version_seen", then records it.
  Result<ReanchorCounts> reanchor_if_content_changed(const VerseText& verses);
  // Re-checks live highlights and verse notes (only those of other content versions when
  // asked). Rows are read under the mutex, verse texts fetched without it, and the updates
  // written in one transaction; an update applies only to a row still as it was read.
  // Must be called without holding the mutex.
  Result<ReanchorCounts> reanchor(const VerseText& verses, bool only_other_versions);

  // --- Note search, reading positions, recent passages, bookmarks and groups ---
  // (notes_search.cpp, position.cpp, recent.cpp, bookmarks.cpp, groups.cpp)
  Result<std::vector<model::NoteHit>> search_notes(std::string_view query, std::uint32_t limit);
  std::optional<model::Position> get_position(std::string_view scope);
  Result<model::Position> set_position(const model::SetPositionArgs& args);
  PeerPositions peer_positions();
  Result<void> set_peer_positions(const PeerPositions& peers);
  Result<std::optional<model::ContinueOffer>> take_continue_offer();
  Result<void> record_visit(VerseId verse_id);
  Result<std::vector<VerseId>> recent_visits();
  Result<std::optional<model::Bookmark>> set_bookmark(const model::SetBookmarkArgs& args);
  Result<std::vector<model::Bookmark>> list_bookmarks();
  Result<model::BookmarkGroup> read_group(std::string_view id);
  Result<std::optional<model::BookmarkGroup>> set_bookmark_group(const model::SetBookmarkGroupArgs& args);
  Result<std::vector<model::BookmarkGroup>> list_bookmark_groups();
  Result<model::BookmarkGroup> set_bookmark_group_member(const model::SetGroupMemberArgs& args);
  Result<model::BookmarkGroup> move_bookmark_in_group(const model::MoveBookmarkArgs& args);

  // --- Sync and export (core/src/sync). Each takes the mutex for its own statements only, so
  // none may be called while holding it. None records a local change. ---
  // Every row of the synced tables, tombstones included, and the "reader" position.
  Result<sync::SyncFile> snapshot();
  // The records of the snapshot alone (no export header), shared rather than copied: the one
  // kept while nothing was written, or a fresh reading.
  Result<std::shared_ptr<const sync::SyncFile>> snapshot_records();
  // The snapshot's JSON written straight to the chosen path; records "last_export_at".
  Result<model::ExportResult> export_annotations(const std::filesystem::path& path);
  // Merges other devices' files, one transaction per file (sync/apply.hpp).
  Result<model::MergeReport> merge_files(std::vector<sync::InputFile> files, const VerseText& verses);
  Result<model::MergeReport> import_annotations(const std::filesystem::path& path, const VerseText& verses);
  // The sync folder (sync/folder.hpp): none without a folder, else the own file's path.
  Result<std::optional<std::filesystem::path>> write_own_file();
  Result<bool> import_due();
  Result<model::MergeReport> import_folder(const std::filesystem::path& folder, const VerseText& verses);
  Result<std::optional<model::MergeReport>> sync_now(const VerseText& verses);
  Result<model::SetSyncFolderResult> set_sync_folder(const std::optional<std::filesystem::path>& folder,
                                                     sync::SyncScope& scope);
  Result<model::SyncStatus> sync_status();
  Result<model::ExportResult> export_markdown(const std::filesystem::path& path, bool current_book,
                                              const VerseText& verses);

  // Change tracking, read and written without the mutex (sequentially consistent).
  std::atomic<std::int64_t> pending_change_at{0};
  std::atomic<std::uint64_t> change_count{0};
  // The sync folder's peers fingerprint at the last successful folder import; 0 after open.
  std::atomic<std::uint64_t> imported_peers_fingerprint{0};

 private:
  Store(db::Connection conn, std::string device_name, std::string content_version, Clock clock)
      : device_name_(std::move(device_name)),
        content_version_(std::move(content_version)),
        clock_(std::move(clock)),
        conn_(std::move(conn)) {}

  // What the sync status shows of a peer's file, kept while the file's device, inode, size and
  // modification time stay the same (sync/status.cpp).
  struct PeerSummary {
    std::uint64_t dev = 0, ino = 0, size = 0;
    std::int64_t mtime_sec = 0, mtime_nsec = 0;
    bool parsed = false;
    std::string device_name;
    std::int64_t exported_at = 0;
  };
  std::mutex peer_summaries_mu_;
  std::map<std::filesystem::path, PeerSummary> peer_summaries_;

  // Rows written through the connection to any table but kv, counted by SQLite's update hook.
  // With the database's data version (writes by other connections) it tells whether a
  // snapshot read earlier still holds; the kv writes of a sync cycle do not disturb it.
  static void count_row_write(void* store, int op, const char* db, const char* table, sqlite3_int64 rowid);
  struct DataToken {
    std::uint64_t rows_written = 0;
    std::int64_t data_version = 0;
    bool operator==(const DataToken&) const = default;
  };
  Result<DataToken> data_token();
  std::atomic<std::uint64_t> rows_written_{0};
  std::mutex snapshot_mu_;
  DataToken snapshot_token_;
  std::shared_ptr<const sync::SyncFile> snapshot_cache_;
  // The own sync file's last text, with where its export time stands, kept for the token it
  // was written at: an unchanged store is written again with only that time replaced.
  struct OwnText {
    DataToken token;
    std::string text;
    std::size_t time_at = 0, time_size = 0;
  };
  std::mutex own_text_mu_;
  std::shared_ptr<const OwnText> own_text_;
  // The tokens at which re-anchoring found no row to look at (all rows; only rows of other
  // content versions): until a row is written it finds none again.
  std::mutex reanchor_mu_;
  std::optional<DataToken> reanchor_none_[2];

  std::string device_id_;
  std::string device_name_;
  std::string content_version_;
  Clock clock_;
  std::mutex mu_;
  db::Connection conn_;
};

// max(now, stored + 1), the stamp of a rewrite; stored + 1 saturates at the 64-bit limit.
std::int64_t rewrite_stamp(std::int64_t now, std::int64_t stored_updated_at);

}  // namespace ostrane::user
