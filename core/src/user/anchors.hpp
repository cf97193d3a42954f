#pragma once
// Anchors tie a highlight or verse note to the verse text it was made on: the verse id, the
// quoted words, the SHA-256 of the whole verse text and an optional span.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "db/sqlite.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"
#include "refs/verse_range.hpp"

namespace ostrane::user {

// The store's one way to verse text. The facade's implementation reads the content database
// (and takes its lock), so the store never calls it while holding its own mutex.
class VerseText {
 public:
  virtual ~VerseText() = default;
  // The verse's plain text, or none when the content has no such verse.
  virtual std::optional<std::string> verse_text(VerseId verse) const = 0;
  // The first read that failed (as against a verse that does not exist), if the source can tell.
  // Re-anchoring checks it before writing, so a failed read never marks annotations stale.
  virtual std::optional<Error> read_failure() const { return std::nullopt; }
};

namespace anchors {

// 1 to 32 bytes: a lower-case letter, then lower-case letters, digits and "-".
bool is_color_key(std::string_view key);
// Lower-case hex SHA-256 of the text's UTF-8 bytes.
std::string verse_sha256(std::string_view text);
// Each byte as two lower-case hex digits.
std::string hex(std::span<const unsigned char> bytes);

struct Resolution {
  enum class Kind : std::uint8_t { Unchanged, Moved, Lost };
  Kind kind = Kind::Lost;
  // Moved only: the new text's digest and the new span (none for the whole verse).
  std::string content_sha256;
  std::optional<Span> span;

  static Resolution unchanged() { return {Kind::Unchanged, {}, {}}; }
  static Resolution lost() { return {Kind::Lost, {}, {}}; }
  static Resolution moved(std::string digest, std::optional<Span> span) {
    return {Kind::Moved, std::move(digest), span};
  }
};

// Checks an anchor against the verse's text as it is now.
Resolution resolve(const Anchor& anchor, const VerseText& verses);
// Resolves against a text already fetched (none: the verse is missing).
Resolution resolve_text(const Anchor& anchor, const std::optional<std::string>& text);

// Live stale highlights and live stale notes. On the connection the caller holds.
Result<std::pair<std::uint32_t, std::uint32_t>> stale_counts(db::Connection& conn);

}  // namespace anchors
}  // namespace ostrane::user
