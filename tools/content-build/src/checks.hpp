#pragma once
// The builder's self-checks over the written database, and the verses digest.
#include <string>
#include <utility>

#include "db/sqlite.hpp"
#include "model.hpp"

namespace ostrane::content_build {

// SHA-256 over "id TAB text LF" of every verse row in id order; the hex digest and the row count.
Result<std::pair<std::string, std::size_t>> verses_sha256(db::Connection& conn);

// Every check of the file; each failure is added to `problems` with the place it concerns.
Result<void> check_database(db::Connection& conn, Problems& problems);

}  // namespace ostrane::content_build
