#pragma once
// How the sync services ask the shell for an access token for a sync folder. The facade passes
// the shell's object through untouched.
#include <filesystem>
#include <optional>
#include <string>

namespace ostrane::sync {

class SyncScope {
 public:
  virtual ~SyncScope() = default;
  // A token that keeps access to the folder across runs, or none.
  virtual std::optional<std::string> token_for(const std::filesystem::path& folder) = 0;
};

}  // namespace ostrane::sync
