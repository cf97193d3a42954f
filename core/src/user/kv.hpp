#pragma once
// The store's local settings: text values under text keys in the kv table. Nothing here is
// synced, and no write records a local change.
//
// Each operation comes twice: over a connection the caller already holds (inside a sync
// merge, say), and over the Store, locking it for the one statement.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "ostrane/result.hpp"
#include "user/store.hpp"

namespace ostrane::user::kv {

// Never fails: no row, a failed statement or a non-text value all read as none.
std::optional<std::string> get_kv(db::Connection& conn, std::string_view key);
Result<void> set_kv(db::Connection& conn, std::string_view key, std::string_view value);
// A missing row is no error.
Result<void> delete_kv(db::Connection& conn, std::string_view key);
// The stored text as a decimal signed 64-bit number; none when absent or not such a number.
std::optional<std::int64_t> get_kv_i64(db::Connection& conn, std::string_view key);
Result<void> set_kv_i64(db::Connection& conn, std::string_view key, std::int64_t value);

std::optional<std::string> get_kv(Store& store, std::string_view key);
Result<void> set_kv(Store& store, std::string_view key, std::string_view value);
Result<void> delete_kv(Store& store, std::string_view key);
std::optional<std::int64_t> get_kv_i64(Store& store, std::string_view key);
Result<void> set_kv_i64(Store& store, std::string_view key, std::int64_t value);

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> parse_i64(std::string_view text);

// "pref." followed by the key, or InvalidAnnotation(NotAPreferenceKey) carrying the key.
Result<std::string> check_pref_key(std::string_view key);

}  // namespace ostrane::user::kv
