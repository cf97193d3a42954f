/*
 * Checks a content database by hashing its verse rows and comparing the digest with the one the
 * caller expects, then remembers a pass on disk. verify_once_per_install takes the file's
 * identity, reads the cache record and accepts the file without opening it when path, size, time
 * and digest all agree. Otherwise it opens the database, runs verify and rewrites the record after
 * a pass. A cache that can't be read or parsed counts as no cache, so the cost is a full check,
 * not an error.
 */
#include "verify/verify.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "content/open.hpp"
#include "json/json.hpp"
#include "text/digest.hpp"
#include "text/utf8.hpp"

namespace ostrane::verify {

namespace detail {
// VerifiedContent has a private constructor and names this struct as its friend, so the proof
// object is built here and nowhere else.
struct Mint {
  static VerifiedContent make(std::string path, std::string sha) { return VerifiedContent(std::move(path), std::move(sha)); }
};
}  // namespace detail

namespace {

VerifiedContent mint(std::string path, std::string_view sha) { return detail::Mint::make(std::move(path), std::string(sha)); }

// Digits come out lowest first and are reversed at the end: 120 pushes 0, 2, 1 and returns "120".
// Zero needs its own exit because the loop would leave the string empty.
std::string u128_decimal(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string digits;
  while (v != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return std::string(digits.rbegin(), digits.rend());
}

// The four members in declared order; nullptr where a member did not appear.
struct Members {
  // These point into the parsed document, which must outlive them.
  const json::Value* path = nullptr;
  const json::Value* len = nullptr;
  const json::Value* mtime_ns = nullptr;
  const json::Value* sha = nullptr;
};

// An unsigned integer member up to 128 bits. The JSON reader holds integers exactly only up
// to 64 bits and reads wider literals as floating point, so those are read again from their
// own text, which must then be plain digits.
std::optional<unsigned __int128> wide_unsigned(const json::Value& v, std::string_view text) {
  if (v.type() == json::Value::Type::UInt) return v.as_u64();
  if (v.type() != json::Value::Type::Float) return std::nullopt;
  const std::size_t end = v.end_offset();
  if (end == 0 || end > text.size()) return std::nullopt;
  auto in_number = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; };
  // Walks back from the literal's end over characters a number may contain; the colon, comma,
  // bracket or space before it stops the scan.
  std::size_t begin = end;
  while (begin > 0 && in_number(text[begin - 1])) --begin;
  if (begin == end) return std::nullopt;
  constexpr unsigned __int128 max = ~static_cast<unsigned __int128>(0);
  unsigned __int128 value = 0;
  for (const char c : text.substr(begin, end - begin)) {
    // Refuses signs, fractions and exponents, so 1e30 is no match even though its value is whole.
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<unsigned>(c - '0');
    // Tests for overflow before multiplying. With a maximum of 255, value 25 and digit 5 pass (250
    // / 10 is 25), but digit 6 lowers the limit to 24 and is refused.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string display_path(const std::filesystem::path& path) { return text::to_valid_utf8(path.native()); }

// The fixed id order makes the digest independent of how rows are stored. TRY leaves on the first
// failed read, so a digest over part of the rows is not returned. The row count travels along
// because hashing no rows still yields a well-formed digest.
Result<VersesDigest> verses_sha256(db::Connection& conn) {
  db::Statement st = TRY(conn.prepare("SELECT id, text FROM verses ORDER BY id"));
  text::Sha256 sha;
  VersesDigest out;
  std::string row;
  while (TRY(st.step())) {
    const std::int64_t id = TRY(st.column_int(0));
    const std::string verse = TRY(st.column_text(1));
    row.clear();
    row += std::to_string(id);
    row.push_back('\t');
    row += verse;
    row.push_back('\n');
    sha.update(row);
    ++out.rows;
  }
  out.hex = sha.hex_digest();
  return out;
}

// The text is judged before the recorded digest, so a database wrong in both respects reports
// TextDiffers.
Outcome verify(db::Connection& conn, std::string content_path, std::string_view expected) {
  auto digest = verses_sha256(conn);
  if (!digest) return Unverified::unreadable(digest.error().detail());
  if (digest->rows == 0) return Unverified::no_verses();
  if (digest->hex != expected) return Unverified::text_differs(std::move(digest->hex), std::string(expected));

  // A failed prepare, bind, step or column read leaves this empty just as a missing row does, and
  // all of them end as DigestUnrecorded.
  std::optional<std::string> recorded;
  if (auto st = conn.prepare("SELECT value FROM content_meta WHERE key = ?1"); st) {
    if (st->bind_text(1, "verses_sha256")) {
      auto row = st->step();
      if (row && *row) {
        auto value = st->column_text(0);
        if (value) recorded = std::move(value).value();
      }
    }
  }
  if (!recorded) return Unverified::digest_unrecorded();
  if (*recorded != expected) return Unverified::digest_differs(std::move(*recorded), std::string(expected));
  return mint(std::move(content_path), expected);
}

Result<FileIdentity> identity(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Error::io_errno(errno);
  // The result is unsigned, so a negative time would wrap to a huge value.
  if (st.st_mtim.tv_sec < 0 || st.st_mtim.tv_nsec < 0) return Error::io("modification time precedes the epoch");
  FileIdentity id;
  id.len = static_cast<std::uint64_t>(st.st_size);
  // Seconds are widened before the multiplication, since signed 64-bit nanoseconds run out in the
  // year 2262. 1 s and 5 ns give 1000000005.
  id.mtime_ns = static_cast<unsigned __int128>(st.st_mtim.tv_sec) * 1'000'000'000u +
                static_cast<unsigned __int128>(st.st_mtim.tv_nsec);
  return id;
}

std::optional<CacheRecord> parse_cache(std::string_view text) {
  auto doc = json::parse(text);
  if (!doc) return std::nullopt;
  Members m;
  if (doc->is_object()) {
    // Members with other names are skipped; the slot pointer picks the field to fill and reveals a
    // repeat.
    for (const auto& [key, value] : doc->as_object()) {
      const json::Value** slot = nullptr;
      if (key == "path") slot = &m.path;
      else if (key == "len") slot = &m.len;
      else if (key == "mtime_ns") slot = &m.mtime_ns;
      else if (key == "verses_sha256") slot = &m.sha;
      else continue;
      if (*slot != nullptr) return std::nullopt;  // a repeated member
      *slot = &value;
    }
  } else if (doc->is_array()) {
    // The array form is positional: path, len, mtime_ns, digest.
    const auto& a = doc->as_array();
    if (a.size() != 4) return std::nullopt;
    m = Members{&a[0], &a[1], &a[2], &a[3]};
  } else {
    return std::nullopt;
  }
  if (m.path == nullptr || m.len == nullptr || m.mtime_ns == nullptr || m.sha == nullptr) return std::nullopt;
  // Unsigned members must be non-negative integers that the parser could hold exactly.
  const std::optional<unsigned __int128> mtime = wide_unsigned(*m.mtime_ns, text);
  // len must fit 64 bits as parsed, while mtime_ns may be wider.
  if (!m.path->is_string() || m.len->type() != json::Value::Type::UInt || !mtime || !m.sha->is_string())
    return std::nullopt;
  CacheRecord r;
  r.path = m.path->as_string();
  r.len = m.len->as_u64();
  r.mtime_ns = *mtime;
  r.verses_sha256 = m.sha->as_string();
  return r;
}

std::optional<CacheRecord> read_cache(const std::filesystem::path& cache_path) {
  std::ifstream in(cache_path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !text::is_valid_utf8(text)) return std::nullopt;
  return parse_cache(text);
}

std::string cache_text(const CacheRecord& r) {
  std::string out = "{\n  \"path\": ";
  json::append_escaped(out, r.path);
  out += ",\n  \"len\": ";
  out += std::to_string(r.len);
  out += ",\n  \"mtime_ns\": ";
  out += u128_decimal(r.mtime_ns);
  out += ",\n  \"verses_sha256\": ";
  json::append_escaped(out, r.verses_sha256);
  out += "\n}";
  return out;
}

void write_cache(const std::filesystem::path& cache_path, const std::filesystem::path& content_path,
                 const FileIdentity& id, std::string_view digest) {
  // The path is stored in display form because the cache lookup compares it with display_path of
  // the content file.
  const std::string bytes = cache_text(CacheRecord{display_path(content_path), id.len, id.mtime_ns, std::string(digest)});
  if (cache_path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(cache_path.parent_path(), ec);
  }
  const int fd = ::open(cache_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return;
  std::size_t done = 0;
  // A short write resumes at the first unwritten byte, and an interrupted one is retried. After
  // another error the text lacks its closing brace, so parse_cache refuses it.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

Outcome verify_once_per_install(const std::filesystem::path& cache_path, const std::filesystem::path& content_path,
                                std::string_view expected) {
  // Taken before the database is read: if the file is replaced meanwhile, the record holds the old
  // size and time and the next run checks again. Without an identity the cache is neither trusted
  // nor written.
  std::optional<FileIdentity> id;
  if (auto got = identity(content_path)) id = *got;
  const std::optional<CacheRecord> cached = read_cache(cache_path);
  const std::string shown = display_path(content_path);
  if (id && cached && cached->path == shown && cached->len == id->len && cached->mtime_ns == id->mtime_ns &&
      cached->verses_sha256 == expected)
    return mint(content_path.native(), expected);

  // A starting value is needed because VerifiedContent, the variant's first alternative, has no
  // default constructor.
  Outcome result = Unverified::unreadable("");
  {
    auto conn = content::open::open(content_path);
    if (!conn) return Unverified::unreadable(conn.error().message());
    result = verify(*conn, content_path.native(), expected);
  }  // the verification connection is closed here
  // Failures are not remembered, so a failing file gets the full check on the next call too.
  if (std::holds_alternative<VerifiedContent>(result) && id) write_cache(cache_path, content_path, *id, expected);
  return result;
}

}  // namespace ostrane::verify
