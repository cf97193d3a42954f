#pragma once
// Bringing other devices' annotations files into the store: Store::merge_files and
// Store::import_annotations (declared in store.hpp).
#include <optional>
#include <string>
#include <string_view>

namespace ostrane::sync {

// One file to merge: its name (for reports) with its bytes, or the reason it could not be read.
struct InputFile {
  std::string name;
  std::optional<std::string> bytes;
  std::string reason;  // when bytes is none

  static InputFile read(std::string name, std::string bytes) {
    return InputFile{std::move(name), std::move(bytes), {}};
  }
  static InputFile unreadable(std::string name, std::string reason) {
    return InputFile{std::move(name), std::nullopt, std::move(reason)};
  }
};

namespace apply {

inline constexpr std::string_view kLastImportAt = "last_import_at";
inline constexpr std::string_view kLastReport = "last_report";

// The store's last-writer-wins condition for table t: newer, or as new and a tombstone over a
// live row, or as new, same tombstone state and a device id at least as great.
std::string lww_condition(std::string_view table);

}  // namespace apply
}  // namespace ostrane::sync
