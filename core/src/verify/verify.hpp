#pragma once
// Proof that the content database carries the verse text this build expects, remembered per
// installation in a small cache file keyed by the file's path, size and modification time.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/sqlite.hpp"
#include "ostrane/result.hpp"

namespace ostrane::verify {

namespace detail {
struct Mint;
}

// A content file that passed the check, with its verified verses digest. Only this module
// makes one (after a full pass or a cache hit).
class VerifiedContent {
 public:
  const std::string& path() const { return path_; }
  const std::string& sha() const { return sha_; }

 private:
  friend struct detail::Mint;
  VerifiedContent(std::string path, std::string sha) : path_(std::move(path)), sha_(std::move(sha)) {}
  std::string path_;
  std::string sha_;
};

// Why the content failed, in the order the check meets them.
struct Unverified {
  enum class Kind : std::uint8_t { NoVerses, TextDiffers, DigestUnrecorded, DigestDiffers, Unreadable };
  Kind kind = Kind::Unreadable;
  // TextDiffers: computed digest; DigestDiffers: recorded digest; Unreadable: the message.
  std::string first;
  // TextDiffers and DigestDiffers: the expected digest.
  std::string second;

  static Unverified no_verses() { return {Kind::NoVerses, {}, {}}; }
  static Unverified text_differs(std::string computed, std::string expected) {
    return {Kind::TextDiffers, std::move(computed), std::move(expected)};
  }
  static Unverified digest_unrecorded() { return {Kind::DigestUnrecorded, {}, {}}; }
  static Unverified digest_differs(std::string recorded, std::string expected) {
    return {Kind::DigestDiffers, std::move(recorded), std::move(expected)};
  }
  static Unverified unreadable(std::string message) { return {Kind::Unreadable, std::move(message), {}}; }
};

using Outcome = std::variant<VerifiedContent, Unverified>;

// Size in bytes and modification time in nanoseconds since the Unix epoch.
struct FileIdentity {
  std::uint64_t len = 0;
  unsigned __int128 mtime_ns = 0;
};

// The content of the cache file.
struct CacheRecord {
  std::string path;
  std::uint64_t len = 0;
  unsigned __int128 mtime_ns = 0;
  std::string verses_sha256;
};

struct VersesDigest {
  std::string hex;
  std::uint64_t rows = 0;
};

Outcome verify_once_per_install(const std::filesystem::path& cache_path, const std::filesystem::path& content_path,
                                std::string_view expected);

// The full check over an open connection.
Outcome verify(db::Connection& conn, std::string content_path, std::string_view expected);

// SHA-256 over every verses row in id order, each fed as "<id>\t<text>\n".
Result<VersesDigest> verses_sha256(db::Connection& conn);

// Follows symbolic links; a time before 1970 is Error::Io "modification time precedes the epoch".
Result<FileIdentity> identity(const std::filesystem::path& path);

// None on any failure (missing, unreadable, malformed, a member missing, repeated or mistyped).
std::optional<CacheRecord> read_cache(const std::filesystem::path& cache_path);
// Parses the cache text; exposed for tests.
std::optional<CacheRecord> parse_cache(std::string_view text);
// The pretty-printed cache text.
std::string cache_text(const CacheRecord& record);
// Writes the record; failures are ignored.
void write_cache(const std::filesystem::path& cache_path, const std::filesystem::path& content_path,
                 const FileIdentity& id, std::string_view digest);

// The path in display form: lossy UTF-8.
std::string display_path(const std::filesystem::path& path);

}  // namespace ostrane::verify
