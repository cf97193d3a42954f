/*
 * Finds the other devices' files in a shared folder, tells by a hash when they have changed,
 * merges them into the store, and writes this device's own records beside them. Names and sorting
 * come from the directory listing, and the hash is built on that sorted list, so an import is due
 * when it differs from the one kept after the last merge. The own file goes to a temporary name
 * and is then renamed into place. A sync writes it, imports, then writes it again. The Store
 * methods share the change count, the pending time, the kept text under its mutex and the last
 * imported fingerprint.
 */
#include "sync/folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "model/sync_records.hpp"
#include "sync/apply.hpp"
#include "sync/file.hpp"
#include "sync/file_io.hpp"
#include "sync/snapshot.hpp"
#include "text/utf8.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

namespace ostrane::sync::folder {

namespace {

// SQLite's side files count as much as the database itself: a leftover log or journal alone is
// enough to refuse the folder.
constexpr const char* kLiveDatabaseNames[] = {"ostrane.sqlite", "ostrane.sqlite-wal", "ostrane.sqlite-shm",
                                              "ostrane.sqlite-journal"};

// Carries on from the hash already in h, so calls can be chained. The byte is mixed in before the
// multiplication, which is what makes this the 1a variant.
void fnv_bytes(std::uint64_t& h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
}

// Feeds an integer lowest byte first, so the hash does not depend on the machine's byte order: a
// 64-bit 258 goes in as 2, 1 and six zeros.
template <class U>
void fnv_le(std::uint64_t& h, U v) {
  unsigned char b[sizeof(U)];
  for (std::size_t i = 0; i < sizeof(U); ++i) {
    b[i] = static_cast<unsigned char>(v & 0xff);
    v >>= 8;
  }
  fnv_bytes(h, b, sizeof b);
}

}  // namespace

std::optional<std::string> check_folder(const std::filesystem::path& folder) {
  const std::string shown = file_io::display(folder);
  std::error_code ec;
  const auto st = std::filesystem::status(folder, ec);
  if (ec || !std::filesystem::exists(st)) return shown + " does not exist";
  if (!std::filesystem::is_directory(st)) return shown + " is not a folder";
  for (const char* name : kLiveDatabaseNames) {
    std::error_code e2;
    // symlink_status does not follow links, so even a dangling link with one of these names is
    // found.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder / name, e2)))
      return shown + " contains " + name +
             ". The live annotations database must never sit in a synced folder: a cloud drive can corrupt an "
             "open SQLite file and can clobber it with another device's copy. Choose a different folder — "
             "Ostrane will write its own sync file there.";
  }
  // An actual write is tried, since permission bits alone do not tell whether a file can be
  // created here. The probe is removed again on success.
  const std::filesystem::path probe = folder / std::string(kProbe);
  if (auto w = file_io::write_file(probe, "", file_io::Target::OwnedInSharedFolder); !w)
    return shown + " is not writable: " + w.error().detail();
  ::unlink(probe.c_str());
  return std::nullopt;
}

Result<std::vector<PeerFile>> peer_files(const std::filesystem::path& folder, std::string_view device_id) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return Error::io(ec.message());
  std::vector<PeerFile> out;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return Error::io(ec.message());
    std::string name = text::to_valid_utf8(it->path().filename().string());
    // The own temporary file ends in the extra suffix and so never matches here. A name that is
    // nothing but the suffix has no device id and is passed over.
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) continue;
    if (std::string_view(name).substr(0, name.size() - kSuffix.size()) == device_id) continue;
    out.push_back(PeerFile{std::move(name), it->path()});
  }
  // A failed increment turns the iterator into the end one and the loop simply stops. This test
  // keeps a partial listing from passing for a full one.
  if (ec) return Error::io(ec.message());
  // Directory order is unspecified and the fingerprint depends on order, so the list must be
  // sorted. Two names with different invalid bytes can become equal once repaired; the path then
  // decides.
  std::sort(out.begin(), out.end(), [](const PeerFile& a, const PeerFile& b) {
    if (a.name != b.name) return a.name < b.name;
    return a.path < b.path;
  });
  return out;
}

Result<std::uint64_t> peers_fingerprint(const std::filesystem::path& folder, std::string_view device_id) {
  const std::vector<PeerFile> peers = TRY(peer_files(folder, device_id));
  std::uint64_t h = kFnvOffset;
  for (const PeerFile& p : peers) {
    fnv_bytes(h, p.name.data(), p.name.size());
    struct stat st {};
    // A file that vanished since the listing adds only its name, and the rest are still hashed.
    if (::stat(p.path.c_str(), &st) != 0) continue;
    fnv_le<std::uint64_t>(h, static_cast<std::uint64_t>(st.st_size));
    // A time before 1970 is left out, as the conversion to unsigned would wrap. Otherwise seconds
    // and nanoseconds become one count: 2 s and 5 ns give 2000000005, held in 128 bits so that the
    // product cannot overflow.
    if (st.st_mtim.tv_sec >= 0) {
      const unsigned __int128 ns = static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1'000'000'000u +
                                   static_cast<unsigned __int128>(st.st_mtim.tv_nsec);
      fnv_le<unsigned __int128>(h, ns);
    }
  }
  return h == 0 ? 1 : h;
}

Result<std::string> own_file_name(std::string_view device_id) {
  // The id comes from the database; a value that could name another place is never used.
  if (device_id.empty() || device_id.find('/') != std::string_view::npos ||
      device_id.find("..") != std::string_view::npos || device_id.find('\0') != std::string_view::npos)
    return Error::io("the device id cannot name a file in the sync folder");
  return std::string(device_id) + std::string(kSuffix);
}

Result<void> write_temp(const std::filesystem::path& temp, std::string_view text) {
  return file_io::write_file(temp, text, file_io::Target::OwnedInSharedFolder);
}

Result<void> publish(const std::filesystem::path& temp, const std::filesystem::path& final_path) {
  // A rename cannot cross file systems, so both paths must lie on the same one; write_own_file
  // puts them in the same folder.
  if (::rename(temp.c_str(), final_path.c_str()) != 0) return Error::io_errno(errno);
  return ok();
}

}  // namespace ostrane::sync::folder

namespace ostrane::user {

namespace {
// An empty setting counts as no folder. The callers take none to mean that sync is off, which is
// not an error.
std::optional<std::filesystem::path> chosen_folder(Store& store) {
  auto v = kv::get_kv(store, sync::folder::kSyncFolder);
  if (!v || v->empty()) return std::nullopt;
  return std::filesystem::path(*v);
}
}  // namespace

Result<std::optional<std::filesystem::path>> Store::write_own_file() {
  using namespace sync::folder;
  const auto folder = chosen_folder(*this);
  if (!folder) return std::optional<std::filesystem::path>();
  const std::string name = TRY(own_file_name(device_id_));
  const std::filesystem::path final_path = *folder / name;
  const std::filesystem::path temp = *folder / (name + std::string(kTempSuffix));

  // Both the count and the token are read before the snapshot. Read later, they could cover a
  // change that the written file lacks.
  const std::uint64_t count_before = change_count.load();
  const DataToken token = TRY(data_token());
  std::shared_ptr<const OwnText> kept;
  {
    std::lock_guard<std::mutex> g(own_text_mu_);
    // Only the shared pointer is copied under the lock. The text it holds is const, so it can be
    // read after the lock is released even if another thread replaces own_text_.
    if (own_text_ && own_text_->token == token) kept = own_text_;
  }
  std::int64_t exported_at = 0;
  std::string text;
  if (kept) {
    // The same records as the text kept: only the export time differs.
    exported_at = now();
    const std::string time = std::to_string(exported_at);
    text.reserve(kept->text.size() + time.size());
    // Splices the new time over the old digits. With time_at 20 and time_size 13, bytes 0 to 19
    // are copied, then the new time, then everything from byte 33.
    text.append(kept->text, 0, kept->time_at).append(time).append(kept->text, kept->time_at + kept->time_size);
  } else {
    const sync::SyncFile file = TRY(snapshot());
    exported_at = file.exported_at;
    text = TRY(sync::to_json(file));
    const std::string time = std::to_string(exported_at);
    const std::string_view label = "\"exportedAt\": ";
    const std::size_t at = text.find(label);
    // The text is kept only if the export time stands right after its label and the token has not
    // moved while the snapshot was made. Otherwise the file is still written, but the next call
    // builds its text afresh.
    if (at != std::string::npos && text.compare(at + label.size(), time.size(), time) == 0 &&
        TRY(data_token()) == token) {
      auto keep = std::make_shared<OwnText>(OwnText{token, text, at + label.size(), time.size()});
      std::lock_guard<std::mutex> g(own_text_mu_);
      own_text_ = std::move(keep);
    }
  }
  TRY(write_temp(temp, text));
  TRY(publish(temp, final_path));
  // Recorded only after the rename. A failure in any step above returns early and leaves the
  // pending time set.
  TRY(kv::set_kv_i64(*this, sync::snapshot::kLastExportAt, exported_at));

  // Clear the pending time only when no change arrived since the snapshot began; a change
  // landing between the test and the clearing sets it again.
  if (change_count.load() == count_before) {
    pending_change_at.store(0);
    if (change_count.load() != count_before) pending_change_at.store(now());
  }
  return std::optional<std::filesystem::path>(final_path);
}

// Looks at names, sizes and times only, so it costs far less than an import; no peer file is
// opened.
Result<bool> Store::import_due() {
  const auto folder = chosen_folder(*this);
  if (!folder) return false;
  const std::uint64_t fp = TRY(sync::folder::peers_fingerprint(*folder, device_id_));
  return fp != imported_peers_fingerprint.load();
}

Result<model::MergeReport> Store::import_folder(const std::filesystem::path& folder, const VerseText& verses) {
  // Taken before anything is read: a file that changes during the import makes the next
  // check find an import due again.
  const std::uint64_t fp = TRY(sync::folder::peers_fingerprint(folder, device_id_));
  const std::vector<sync::folder::PeerFile> peers = TRY(sync::folder::peer_files(folder, device_id_));
  std::vector<sync::InputFile> inputs;
  inputs.reserve(peers.size());
  for (const auto& p : peers) {
    auto bytes = sync::file_io::read_regular(p.path);
    if (bytes) {
      inputs.push_back(sync::InputFile::read(p.name, std::move(bytes).value()));
    } else {
      // An unreadable file goes into the merge as an entry with its reason, so one bad file does
      // not stop the others.
      inputs.push_back(sync::InputFile::unreadable(p.name, sync::file_io::unreadable_reason(bytes.error())));
    }
  }
  model::MergeReport report = TRY(merge_files(std::move(inputs), verses));
  // Stored only once the merge has succeeded, so after a failure import_due still answers true.
  imported_peers_fingerprint.store(fp);
  return report;
}

// The first write publishes this device's records even if the import then fails; the second adds
// what the import brought in. If the first write fails, nothing is imported.
Result<std::optional<model::MergeReport>> Store::sync_now(const VerseText& verses) {
  const auto folder = chosen_folder(*this);
  if (!folder) return std::optional<model::MergeReport>();
  TRY(write_own_file());
  model::MergeReport report = TRY(import_folder(*folder, verses));
  TRY(write_own_file());
  return std::optional<model::MergeReport>(std::move(report));
}

Result<model::SetSyncFolderResult> Store::set_sync_folder(const std::optional<std::filesystem::path>& folder,
                                                          sync::SyncScope& scope) {
  using namespace sync::folder;
  if (!folder) {
    TRY(kv::delete_kv(*this, kSyncFolder));
    TRY(kv::delete_kv(*this, kSyncBookmark));
    return model::SetSyncFolderResult::ok("");
  }
  // A refusal is an ordinary result carrying its sentence, not an error, and the stored folder
  // stays as it was.
  if (auto refusal = check_folder(*folder)) return model::SetSyncFolderResult::refused(std::move(*refusal));
  const std::string shown = sync::file_io::display(*folder);
  TRY(kv::set_kv(*this, kSyncFolder, shown));
  // The old bookmark belongs to the previous folder. It goes first, so that a folder for which the
  // scope gives no token is not left paired with it.
  TRY(kv::delete_kv(*this, kSyncBookmark));
  if (auto token = scope.token_for(*folder)) TRY(kv::set_kv(*this, kSyncBookmark, *token));
  return model::SetSyncFolderResult::ok(shown);
}

}  // namespace ostrane::user
