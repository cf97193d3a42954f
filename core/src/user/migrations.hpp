#pragma once
// The annotations database format, versioned by SQLite's user_version (current: 3).
#include <cstdint>

#include "db/sqlite.hpp"
#include "ostrane/result.hpp"

namespace ostrane::user::migrations {

inline constexpr std::int64_t CURRENT_VERSION = 3;

// Reads the user version and refuses a negative one (SchemaInvalid) or one above the current
// (SchemaTooNew). Reads only.
Result<std::int64_t> check_version(db::Connection& conn);

// Brings the file to the current version (or to target, which tests use to make older files),
// one transaction per step; a failed step is rolled back and leaves the file at the version
// before it.
Result<void> migrate(db::Connection& conn, std::int64_t target = CURRENT_VERSION);

}  // namespace ostrane::user::migrations
