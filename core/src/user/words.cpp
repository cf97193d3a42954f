/*
 * Finds word boundaries and quote positions in verse text, counting offsets in Unicode scalars,
 * not bytes. The functions that take text decode it through scalars first, so a span from snap or
 * locate fits slice and covers_every_word on the same text. locate searches the text as written
 * and, only if that finds nothing, a case-folded copy. Nothing is kept between calls.
 */
#include "user/words.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "text/utf8.hpp"

namespace ostrane::user::words {

namespace {

std::u32string scalars(std::string_view text) {
  std::u32string out;
  // An element uses up at least one byte, so the byte count is always enough room.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto c = text::decode_next(text, pos);
    if (!c) {
      // Verse text is checked UTF-8 when read; a stray byte still counts as one character.
      out.push_back(U'\uFFFD');
      ++pos;
      continue;
    }
    out.push_back(*c);
  }
  return out;
}

// Span offsets are 32-bit; a larger count stops at the limit and does not wrap to a small offset.
std::uint32_t clamp32(std::size_t n) { return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n); }

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_alphanumeric(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  // Numbers are added by category, so "½" counts as well as "7", while an apostrophe or hyphen
  // does not.
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  const auto cat = u_charType(cp);
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

std::uint32_t length(std::string_view text) { return clamp32(scalars(text).size()); }

std::optional<Span> snap(std::string_view text, std::uint32_t start, std::uint32_t end) {
  const std::u32string t = scalars(text);
  const std::size_t n = t.size();
  std::size_t s = std::min<std::size_t>(start, n);
  if (end < s) return std::nullopt;
  std::size_t e = std::min<std::size_t>(end, n);
  while (s < e && is_white_space(t[s])) ++s;
  // From here t[s] is not white space, so the backward loop stops before passing s. Trimming must
  // come before growing: in "In the beginning", 2 to 6 trims to 3 to 6, "the", whereas growing
  // first would pull in "In".
  if (s == e) return std::nullopt;
  while (is_white_space(t[e - 1])) --e;
  while (s > 0 && !is_white_space(t[s - 1])) --s;
  while (e < n && !is_white_space(t[e])) ++e;
  return Span{clamp32(s), clamp32(e)};
}

bool covers_every_word(std::string_view text, Span span) {
  const std::u32string t = scalars(text);
  const std::size_t n = t.size();
  // Only white space may lie outside the span, so a lone punctuation mark there also gives false.
  const std::size_t before = std::min<std::size_t>(span.start_offset, n);
  for (std::size_t i = 0; i < before; ++i)
    if (!is_white_space(t[i])) return false;
  for (std::size_t i = span.end_offset; i < n; ++i)
    if (!is_white_space(t[i])) return false;
  return true;
}

std::optional<std::string> slice(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (end < start) return std::nullopt;
  const std::u32string t = scalars(text);
  // An end past the text is refused, not clamped as in snap. Equal offsets within the text give an
  // empty string.
  if (end > t.size()) return std::nullopt;
  std::string out;
  for (std::size_t i = start; i < end; ++i) text::append_utf8(out, t[i]);
  return out;
}

namespace {

// Simple case folding maps one scalar to one, so offsets in the folded text are the text's own.
std::u32string folded(std::u32string s) {
  // Simple folding leaves "ß" as it is, so it does not match "SS".
  for (char32_t& c : s) c = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
  return s;
}

// A count above zero with no span means that several places fit and the hint picked none of them.
struct Placements {
  std::size_t accepted = 0;
  std::optional<Span> span;
};

Placements place(const std::u32string& t, const std::u32string& q, std::uint32_t hint) {
  const std::size_t n = t.size(), m = q.size();
  Placements out;
  // An empty q must leave here, because front() and back() need an element.
  if (m == 0 || m > n) return out;
  const bool first_alnum = is_alphanumeric(q.front());
  const bool last_alnum = is_alphanumeric(q.back());
  std::size_t first = 0;
  bool at_hint = false;
  for (std::size_t i = 0; i + m <= n; ++i) {
    if (t.compare(i, m, q) != 0) continue;
    // "the" is refused inside "lathe" because "a" stands before it. A quote that starts with
    // punctuation skips this test.
    if (i > 0 && first_alnum && is_alphanumeric(t[i - 1])) continue;
    if (i + m < n && last_alnum && is_alphanumeric(t[i + m])) continue;
    if (out.accepted == 0) first = i;
    ++out.accepted;
    if (i == hint) at_hint = true;
  }
  // In "the man the", "the" fits at 0 and 8: hint 8 gives 8 to 11, hint 5 gives no span. A single
  // fit wins whatever the hint.
  if (out.accepted == 1) out.span = Span{clamp32(first), clamp32(first + m)};
  else if (out.accepted > 1 && at_hint) out.span = Span{hint, clamp32(std::size_t{hint} + m)};
  return out;
}

}  // namespace

std::optional<Span> locate(std::string_view text, std::string_view quote, std::uint32_t hint) {
  if (quote.empty()) return std::nullopt;
  const std::u32string t = scalars(text);
  const std::u32string q = scalars(quote);
  Placements exact = place(t, q, hint);
  // Several exact fits without a hint match end the search with no span; folding could not settle
  // which one was meant.
  if (exact.accepted > 0) return exact.span;
  // Only when the words stand nowhere as written: a word now printed in capitals ("LORD").
  return place(folded(t), folded(q), hint).span;
}

bool contains_ignoring_case(std::string_view text, std::string_view quote) {
  // find would report an empty quote as present at 0. Unlike locate, this search ignores word
  // edges, so "the" is found in "lathe".
  if (quote.empty()) return false;
  return folded(scalars(text)).find(folded(scalars(quote))) != std::u32string::npos;
}

}  // namespace ostrane::user::words
