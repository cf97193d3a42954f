#pragma once
// A key-value read that tells a missing key from a failed read, for the read-modify-write
// sequences over one setting: a transient failure must not pass for "absent" and get the
// setting overwritten with a fresh value.
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "ostrane/result.hpp"

namespace ostrane::user::kv {

// None when no row has the key; Error::Sqlite when the statement or the value read fails.
Result<std::optional<std::string>> read_kv_checked(db::Connection& conn, std::string_view key);

}  // namespace ostrane::user::kv
