/*
 * Turns a page's request path into bytes from the embedded table and decides which addresses count
 * as the application's own. A request goes through resolve_asset(), which tries several spellings
 * with find_asset(), and the entry found is then unpacked by decompress_asset(). The MIME type is
 * derived from the path's extension alone, never from the content. Nothing is cached and no state
 * is kept between calls.
 */
#include "platform/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>

namespace ostrane::platform {

// Binary search, so the entries must be in byte order; an unsorted table would make existing files
// seem absent. Paths are compared whole and case-sensitively, including the leading "/".
const AssetEntry* find_asset(const AssetTable& table, std::string_view path) {
  const AssetEntry* begin = table.entries;
  const AssetEntry* end = table.entries + table.count;
  const AssetEntry* it = std::lower_bound(begin, end, path, [](const AssetEntry& e, std::string_view p) {
    return std::string_view(e.path) < p;
  });
  if (it != end && std::string_view(it->path) == path) return it;
  return nullptr;
}

AssetLookup resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string path(request_path);
  // The query goes first, so that the slash before it becomes the last character: "/topics/?x=1"
  // turns into "/topics/" and then "/topics".
  if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (const AssetEntry* e = find_asset(table, path)) return {e, false};
  if (const AssetEntry* e = find_asset(table, path + ".html")) return {e, false};
  // The root is found here: "/" has become "", neither "" nor ".html" matches, and "" +
  // "/index.html" does, with fallback false.
  if (const AssetEntry* e = find_asset(table, path + "/index.html")) return {e, false};
  // fallback is true here even if the table has no "/index.html", so test entry for null before
  // using it.
  return {find_asset(table, "/index.html"), true};
}

Result<std::string> decompress_asset(const AssetTable& table, const AssetEntry& entry) {
  std::string out(entry.size, '\0');
  // In and out: the decoder reads it as the room in out and overwrites it with the number of bytes
  // written.
  std::size_t decoded = entry.size;
  if (entry.size == 0) return out;
  BrotliDecoderResult r =
      BrotliDecoderDecompress(entry.compressed_size, table.blob + entry.offset, &decoded,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  // Output longer than entry.size fails in the decoder for lack of room; shorter output succeeds
  // there and is caught by the second test.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size)
    return Error::io(std::string("the embedded asset ") + entry.path + " could not be decompressed");
  return out;
}

namespace {
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension, while
  // "/a.min.js" gives "js".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}
}  // namespace

std::string_view mime_type_for(std::string_view path) {
  std::string ext(extension_of(path));
  // The rows are lower case, so "PNG" has to become "png" to match. The unsigned char parameter
  // matters because tolower() is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  struct Row { std::string_view ext, mime; };
  static constexpr Row kRows[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"md", "text/markdown; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wasm", "application/wasm"},
  };
  for (const Row& r : kRows)
    if (r.ext == ext) return r.mime;
  return "application/octet-stream";
}

bool is_html_path(std::string_view path) {
  // Compares only the first nine characters, the length of "text/html", because the table's value
  // goes on with the charset.
  return mime_type_for(path).substr(0, 9) == "text/html";
}

std::string app_url(std::string_view page) {
  std::string url(kAppOrigin);
  url += '/';
  while (!page.empty() && page.front() == '/') page.remove_prefix(1);
  url += page;
  return url;
}

bool is_app_url(std::string_view url) {
  std::string_view origin = kAppOrigin;
  if (url.size() < origin.size() || url.substr(0, origin.size()) != origin) return false;
  // The origin must end here: "ostrane://localhost.evil/" is another host.
  return url.size() == origin.size() || url[origin.size()] == '/' || url[origin.size()] == '?' ||
         url[origin.size()] == '#';
}

}  // namespace ostrane::platform
