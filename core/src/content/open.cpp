#include "content/open.hpp"

#include "text/utf8.hpp"

namespace ostrane::content::open {

std::string file_uri(std::string_view raw) {
  const std::string path = text::to_valid_utf8(raw);
  std::string_view rest = path;
  bool host = false;
  if (rest.substr(0, 8) == "\\\\?\\UNC\\") {
    rest.remove_prefix(8);
    host = true;
  } else if (rest.substr(0, 4) == "\\\\?\\") {
    rest.remove_prefix(4);
  } else if (rest.substr(0, 2) == "\\\\") {
    rest.remove_prefix(2);
    host = true;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(rest.size() + 16);
  for (const char ch : rest) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~' || b == ':') {
      encoded.push_back(ch);
    } else if (b == '/' || b == '\\') {
      encoded.push_back('/');
    } else {
      encoded.push_back('%');
      encoded.push_back(hex[b >> 4]);
      encoded.push_back(hex[b & 0x0F]);
    }
  }
  std::string uri = (host || (!encoded.empty() && encoded.front() == '/')) ? "file://" : "file:///";
  uri += encoded;
  uri += "?mode=ro&immutable=1";
  return uri;
}

Result<db::Connection> open(const std::filesystem::path& path) {
  const std::string uri = file_uri(path.native());
  // Connection::open closes whatever handle SQLite returned when the open fails.
  db::Connection conn = TRY(db::Connection::open(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
  // On failure the connection is dropped here, closing the handle.
  TRY(conn.exec("PRAGMA query_only = 1"));
  // SQLite reads nothing until the first statement needs the file; reading the header's
  // schema counter here makes a file that is not a database fail at open, not at a later read.
  // It checks no table: a database lacking one still opens.
  TRY(conn.exec("PRAGMA schema_version"));
  return conn;
}

}  // namespace ostrane::content::open
