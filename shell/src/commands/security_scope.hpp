#pragma once
// This platform keeps no access tokens for folders: a chosen sync folder stays reachable by
// its path alone.
#include "model/sync_scope.hpp"

namespace ostrane::security_scope {

struct PlatformScope final : sync::SyncScope {
  std::optional<std::string> token_for(const std::filesystem::path&) override { return std::nullopt; }
};

}  // namespace ostrane::security_scope
