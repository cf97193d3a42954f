#pragma once
// What the page may name: a file or folder path reaches the engine only when a native dialog of
// the same window returned it for that use. The sync folder the engine stored is its own and is
// not asked about again. This platform keeps no access tokens for folders.
#include <string>
#include <string_view>

#include "model/sync_scope.hpp"
#include "ostrane/result.hpp"

namespace ostrane::security_scope {

enum class PathUse : unsigned char { Save, Open, Folder };

struct PlatformScope final : sync::SyncScope {
  std::optional<std::string> token_for(const std::filesystem::path&) override { return std::nullopt; }
};

// The refusal for a path that no dialog of the window returned for this use.
Error not_chosen(PathUse use, std::string_view path);

}  // namespace ostrane::security_scope
