#pragma once
// The front end's files, compiled in as a Brotli-compressed table and served from memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ostrane/result.hpp"

namespace ostrane::platform {

struct AssetEntry {
  const char* path;  // "/index.html", "/fonts/CharisSIL-Regular.ttf", ...
  std::uint32_t offset;
  std::uint32_t compressed_size;
  std::uint32_t size;
};

// Entries sorted by path (byte order), pointing into one read-only blob.
struct AssetTable {
  const AssetEntry* entries;
  std::size_t count;
  const unsigned char* blob;
};

// The application's table, generated at build time from the front end's build output.
const AssetTable& app_assets();

const AssetEntry* find_asset(const AssetTable& table, std::string_view path);

struct AssetLookup {
  const AssetEntry* entry = nullptr;  // null: not even index.html is present
  bool fallback = false;              // served index.html for a path that names nothing
};

// The request path loses one trailing "/", then: exact, +".html", +"/index.html", else
// "/index.html". The query is not part of the path.
AssetLookup resolve_asset(const AssetTable& table, std::string_view request_path);

// Decompresses afresh; the caller owns the bytes.
Result<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry);

// MIME type by extension; text types carry "; charset=utf-8".
std::string_view mime_type_for(std::string_view path);
bool is_html_path(std::string_view path);

// Sent with every HTML document served from the table.
inline constexpr std::string_view kIpcOrigin = "http://ipc.localhost";
inline constexpr std::string_view kProductionCsp =
    "default-src 'self'; script-src 'self'; style-src 'self'; font-src 'self'; "
    "img-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; "
    "base-uri 'none'; frame-src 'none'";

// The scheme and origin every page of the application is loaded from.
inline constexpr std::string_view kAppScheme = "ostrane";
inline constexpr std::string_view kAppOrigin = "ostrane://localhost";

// "ostrane://localhost/" + page ("index.html?view=topics" stays as given).
std::string app_url(std::string_view page);
// True for an address on the application's origin (scheme and host both exact).
bool is_app_url(std::string_view url);

}  // namespace ostrane::platform
