#pragma once
// The key-value store behind the page's "prefs.json": JSON object files in one folder (the data
// folder, beside the engine's own files), held in memory after the first load and written whole
// on every save.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ostrane/result.hpp"

namespace ostrane::platform {

class KeyValueStores {
 public:
  // An empty path means no store folder: every operation then refuses, and nothing is read from
  // or written to the current directory.
  explicit KeyValueStores(std::filesystem::path folder);
  KeyValueStores(const KeyValueStores&) = delete;
  KeyValueStores& operator=(const KeyValueStores&) = delete;

  // A store name from a page must be a bare file name ending in ".json" that is none of the
  // engine's files ("content-verified.json", the annotations database and its companions).
  static Result<void> check_name(std::string_view name);

  // A page keeps few, small stores ("prefs.json" is a few kilobytes): a new store beyond the
  // count, a value that would take a store's file past the size, and a larger file are refused.
  static constexpr std::size_t kMaxStores = 16;
  static constexpr std::size_t kMaxStoreBytes = 1024 * 1024;

  // Reads the file on first use. A file that does not parse as a JSON object is renamed aside
  // ("<name>.unreadable-<ms>") and the store starts empty; if it cannot be renamed the store
  // refuses every operation, so the file is never overwritten.
  Result<void> load(std::string_view name);
  Result<void> reload(std::string_view name);
  bool is_loaded(std::string_view name) const;

  // Values are JSON texts. Every operation loads the store first when needed.
  Result<std::optional<std::string>> get(std::string_view name, std::string_view key);
  Result<void> set(std::string_view name, std::string_view key, std::string value_json);
  Result<bool> has(std::string_view name, std::string_view key);
  Result<bool> remove(std::string_view name, std::string_view key);
  Result<void> clear(std::string_view name);
  Result<std::vector<std::string>> keys(std::string_view name);
  Result<std::vector<std::string>> values(std::string_view name);
  Result<std::vector<std::pair<std::string, std::string>>> entries(std::string_view name);
  Result<std::size_t> length(std::string_view name);

  // Temporary file, fsync, rename, fsync of the folder.
  Result<void> save(std::string_view name);

  bool has_folder() const { return !folder_.empty(); }
  const std::filesystem::path& folder() const { return folder_; }  // empty without a folder

 private:
  struct Store {
    std::vector<std::pair<std::string, std::string>> entries;
  };
  Result<void> usable(std::string_view name) const;
  Result<Store*> ready(std::string_view name);
  Result<void> room_for(std::string_view name) const;
  Result<Store> read_file(const std::string& name);

  std::filesystem::path folder_;
  std::map<std::string, Store, std::less<>> stores_;
};

// The file's content for a store: a JSON object, two-space indented, keys in store order.
std::string render_store(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace ostrane::platform
