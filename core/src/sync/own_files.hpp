#pragma once
// The program's own files and folders, which no export may write over and no sync folder may
// be or lie inside. Paths are compared after resolving the parent's real path and a link's
// target, and an existing target is also compared by device and inode.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ostrane/result.hpp"

namespace ostrane::sync::own_files {

// What the data folder holds of ours: the annotations database with its companions, the
// page's preferences, the verification record; and the web view's folder.
inline constexpr std::string_view kDataFolderFiles[] = {"ostrane.sqlite",     "ostrane.sqlite-wal",
                                                        "ostrane.sqlite-shm", "ostrane.sqlite-journal",
                                                        "prefs.json",         "content-verified.json"};
inline constexpr std::string_view kWebViewFolder = "webview";

struct Places {
  std::filesystem::path data_dir;
  std::optional<std::filesystem::path> content;  // the content database file
};

// A refusal when the target is one of our files, else ok. Fails when its folder cannot be resolved.
Result<void> check_export_target(const std::filesystem::path& target, const Places& places);

// None when the folder is neither the data folder, the content database's folder, nor inside
// one of them; else the sentence saying which.
std::optional<std::string> check_sync_folder(const std::filesystem::path& folder, const Places& places);

}  // namespace ostrane::sync::own_files
