/*
 * Decides whether an anchor still fits its verse. The digest of the current text is compared with
 * the stored one, and only when they differ are the quoted words searched for. resolve fetches the
 * text and passes it to resolve_text, which also serves callers that already hold it. The colour
 * key check and the stale counts stand apart from that path.
 */
#include "user/anchors.hpp"

#include "text/digest.hpp"
#include "user/words.hpp"

namespace ostrane::user::anchors {

// The size is in bytes, and bytes of non-ASCII characters fail every range. "amber-2" passes;
// "2-amber" fails on its first byte.
bool is_color_key(std::string_view key) {
  if (key.empty() || key.size() > 32) return false;
  if (key[0] < 'a' || key[0] > 'z') return false;
  for (char c : key) {
    const bool fine = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!fine) return false;
  }
  return true;
}

std::string verse_sha256(std::string_view text) { return text::sha256_hex(text); }

std::string hex(std::span<const unsigned char> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(DIGITS[b >> 4]);
    out.push_back(DIGITS[b & 0x0F]);
  }
  return out;
}

Resolution resolve_text(const Anchor& anchor, const std::optional<std::string>& text) {
  if (!text) return Resolution::lost();
  std::string digest = verse_sha256(*text);
  if (digest == anchor.content_sha256) {
    if (anchor.span) {
      const Span s = *anchor.span;
      // An equal digest says nothing about the stored offsets, so a backwards span or one past the
      // text's end is lost. An end equal to the length is allowed.
      if (s.end_offset < s.start_offset || s.end_offset > words::length(*text)) return Resolution::lost();
    }
    return Resolution::unchanged();
  }
  if (anchor.span) {
    auto found = words::locate(*text, anchor.quote, anchor.span->start_offset);
    if (!found) return Resolution::lost();
    return Resolution::moved(std::move(digest), found);
  }
  // A whole-verse anchor needs its quote only somewhere in the text. The empty check matters
  // because find on an empty string succeeds in any text.
  if (!anchor.quote.empty() &&
      (text->find(anchor.quote) != std::string::npos || words::contains_ignoring_case(*text, anchor.quote)))
    return Resolution::moved(std::move(digest), std::nullopt);
  return Resolution::lost();
}

Resolution resolve(const Anchor& anchor, const VerseText& verses) {
  return resolve_text(anchor, verses.verse_text(anchor.verse_id));
}

Result<std::pair<std::uint32_t, std::uint32_t>> stale_counts(db::Connection& conn) {
  auto count = [&](const char* sql) -> Result<std::uint32_t> {
    db::Statement st = TRY(conn.prepare(sql));
    bool row = TRY(st.step());
    if (!row) return Error::sqlite("count(*) gave no row");
    const std::int64_t n = TRY(st.column_int(0));
    // Clamps instead of wrapping: 4294967296 becomes 4294967295, not 0.
    return n < 0 ? 0u : n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
  };
  const std::uint32_t highlights =
      TRY(count("SELECT count(*) FROM highlights WHERE stale = 1 AND deleted_at IS NULL"));
  const std::uint32_t notes = TRY(count("SELECT count(*) FROM notes WHERE stale = 1 AND deleted_at IS NULL"));
  return std::make_pair(highlights, notes);
}

}  // namespace ostrane::user::anchors
