#pragma once
// Opening the read-only content database.
#include <filesystem>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "ostrane/result.hpp"

namespace ostrane::content::open {

// The file: URI for a path, with the read-only, immutable query string appended.
std::string file_uri(std::string_view path);

// Opens the content database read-only (immutable, query-only). No connection survives a
// failure: the handle is closed when the open or the pragma fails.
Result<db::Connection> open(const std::filesystem::path& path);

}  // namespace ostrane::content::open
