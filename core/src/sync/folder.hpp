#pragma once
// The sync folder: checking a proposed folder, finding the other devices' files, noticing
// when they change, and this device's own file. The Store side (write_own_file, import_due,
// import_folder, sync_now, set_sync_folder) is declared in store.hpp.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrane/result.hpp"

namespace ostrane::sync::folder {

inline constexpr std::string_view kSuffix = ".ostrane-annotations.json";
inline constexpr std::string_view kTempSuffix = ".tmp";
inline constexpr std::string_view kProbe = ".ostrane-write-probe";
inline constexpr std::string_view kSyncFolder = "sync_folder";
inline constexpr std::string_view kSyncBookmark = "sync_bookmark";
inline constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

struct PeerFile {
  std::string name;  // invalid UTF-8 replaced
  std::filesystem::path path;
  bool operator==(const PeerFile&) const = default;
};

// None when the folder can be used, else the sentence saying why not.
std::optional<std::string> check_folder(const std::filesystem::path& folder);

// The other devices' files, by name then path. Entry types are not looked at here; reading
// refuses what is not a regular file.
Result<std::vector<PeerFile>> peer_files(const std::filesystem::path& folder, std::string_view device_id);

// FNV-1a over each peer file's name, size and modification time; never 0 once a peer exists.
Result<std::uint64_t> peers_fingerprint(const std::filesystem::path& folder, std::string_view device_id);

// The own file's name, or an I/O error when the device id could step outside the folder.
Result<std::string> own_file_name(std::string_view device_id);

// The two halves of publishing the own file: a flushed temporary beside it, then the rename
// that replaces the previous complete file in one step.
Result<void> write_temp(const std::filesystem::path& temp, std::string_view text);
Result<void> publish(const std::filesystem::path& temp, const std::filesystem::path& final_path);

}  // namespace ostrane::sync::folder
