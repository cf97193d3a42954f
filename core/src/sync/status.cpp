// Store::sync_status: the settings screen's read-only summary of syncing.
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <variant>

#include "model/sync_records.hpp"
#include "sync/apply.hpp"
#include "sync/file.hpp"
#include "sync/file_io.hpp"
#include "sync/folder.hpp"
#include "sync/snapshot.hpp"
#include "user/anchors.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

namespace ostrane::user {

namespace {
constexpr std::string_view kLastError = "sync_last_error";

// Makes a value stored as an empty string read the same as one never stored.
std::optional<std::string> non_empty(std::optional<std::string> v) {
  if (v && v->empty()) return std::nullopt;
  return v;
}
}  // namespace

// Peers are listed only when a folder is set and can be read; otherwise the list stays empty and
// the call goes on. Failures of the stale counts or the note conflicts do end the call with their
// error.
Result<model::SyncStatus> Store::sync_status() {
  using namespace sync;
  model::SyncStatus s;
  s.folder = non_empty(kv::get_kv(*this, folder::kSyncFolder));
  if (s.folder) {
    // One local import time is shown for all peers; 0 stands for no import so far.
    const std::int64_t imported_at = kv::get_kv_i64(*this, apply::kLastImportAt).value_or(0);
    auto peers = folder::peer_files(*s.folder, device_id_);
    if (peers) {
      // Rebuilt on each call from the files present now, so summaries of files that have left the
      // folder drop out of the cache.
      std::map<std::filesystem::path, PeerSummary> kept;
      auto same_file = [](const PeerSummary& a, const PeerSummary& b) {
        return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_sec == b.mtime_sec &&
               a.mtime_nsec == b.mtime_nsec;
      };
      for (const auto& p : *peers) {
        // Cutting the suffix off relies on peer_files returning only names that end in it.
        model::PeerDevice d{p.name.substr(0, p.name.size() - folder::kSuffix.size()), "", 0, imported_at};
        // The file's identity is taken before it is read: a change while reading makes the
        // next status read it again.
        struct stat st {};
        const bool identified = ::stat(p.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        PeerSummary identity;
        identity.dev = static_cast<std::uint64_t>(st.st_dev);
        identity.ino = static_cast<std::uint64_t>(st.st_ino);
        identity.size = static_cast<std::uint64_t>(st.st_size);
        identity.mtime_sec = st.st_mtim.tv_sec;
        identity.mtime_nsec = st.st_mtim.tv_nsec;
        const PeerSummary* known = nullptr;
        // Held for the lookup and the copy, since known points into the shared map, and released
        // before any file is read. After the release known serves only as a flag, because another
        // call may have replaced the map.
        std::unique_lock<std::mutex> held(peer_summaries_mu_);
        if (auto it = peer_summaries_.find(p.path); identified && it != peer_summaries_.end() && same_file(it->second, identity))
          known = &it->second;
        PeerSummary summary = known ? *known : identity;
        held.unlock();
        bool keep = known != nullptr;
        if (!known) {
          // A failed read is parsed as empty text. When parsing yields no file, the peer is still
          // listed, with the blank name and zero export time given above.
          auto bytes = file_io::read_regular(p.path);
          auto parsed = parse(bytes ? std::string_view(*bytes) : std::string_view(), p.name);
          if (auto* ok_file = std::get_if<Parsed>(&parsed)) {
            summary.parsed = true;
            summary.device_name = ok_file->file.device.name;
            summary.exported_at = ok_file->file.exported_at;
          }
          // Only a file read whole under a known identity is remembered.
          keep = identified && bytes.ok();
        }
        // A file that was read but did not parse is remembered as well, with parsed false, so it
        // is not parsed again until its identity changes.
        if (summary.parsed) {
          d.device_name = summary.device_name;
          d.exported_at = summary.exported_at;
        }
        if (keep) kept.emplace(p.path, std::move(summary));
        s.peers.push_back(std::move(d));
      }
      std::lock_guard<std::mutex> g(peer_summaries_mu_);
      peer_summaries_ = std::move(kept);
    }
  }
  const auto stale = TRY(with_conn([](db::Connection& c) { return anchors::stale_counts(c); }));
  s.stale_highlights = stale.first;
  s.stale_notes = stale.second;
  if (auto stored = kv::get_kv(*this, apply::kLastReport)) {
    // A stored report that cannot be read back leaves last_report unset and does not fail the
    // status.
    auto report = model::read_merge_report(*stored);
    if (report) s.last_report = std::move(report).value();
  }
  s.device_id = device_id_;
  s.device_name = device_name_;
  s.last_export_at = kv::get_kv_i64(*this, snapshot::kLastExportAt);
  s.last_import_at = kv::get_kv_i64(*this, apply::kLastImportAt);
  s.note_conflicts = TRY(list_note_conflicts());
  s.last_error = non_empty(kv::get_kv(*this, kLastError));
  return s;
}

}  // namespace ostrane::user
