/*
 * Decodes, counts, repairs and encodes UTF-8. decode_next is the strict decoder that the counting,
 * offset and repair functions step through. maximal_subpart repeats its lead-byte and second-byte
 * ranges, so the two must change together.
 */
#include "text/utf8.hpp"

namespace ostrane::text {

// Moves pos only on success. The end of the text and an ill-formed sequence both give nullopt, so
// callers compare pos with the size to tell them apart.
std::optional<char32_t> decode_next(std::string_view s, std::size_t& pos) {
  if (pos >= s.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2; cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3; cp = b0 & 0x0F;
    // Shuts out overlong forms: E0 9F BF would decode to U+07FF, which fits in two bytes. The F0
    // bound does the same below U+10000, and the F4 bound stops at U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4; cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return std::nullopt;
  }
  // Written as a subtraction because pos is already known to be below the size, so nothing can
  // wrap.
  if (s.size() - pos < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return std::nullopt;
    // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

bool is_valid_utf8(std::string_view s) { return count_scalars(s).has_value(); }

std::optional<std::size_t> count_scalars(std::string_view s) {
  std::size_t pos = 0, n = 0;
  while (pos < s.size()) {
    // ASCII runs are the common case.
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
    } else if (!decode_next(s, pos)) {
      return std::nullopt;
    }
    ++n;
  }
  return n;
}

// An index equal to the number of scalars gives the size of the text, and a larger one gives
// nullopt. In "aéb" index 2 is byte 3. Bytes after the wanted position are not checked.
std::optional<std::size_t> byte_offset_of_scalar(std::string_view s, std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (pos >= s.size() || !decode_next(s, pos)) return std::nullopt;
  }
  return pos;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no valid encoding, so they are written as
  // U+FFFD.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {
// Length of the maximal subpart of an ill-formed sequence at pos: the longest prefix of a valid
// sequence (at least one byte). Each one is replaced by one U+FFFD, as Unicode recommends.
std::size_t maximal_subpart(std::string_view s, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  // Starts at 1, so the caller always advances. E2 82 41 gives 2, leaving the 41 to be read as
  // "A"; ED A0 80 gives 1 for each of its bytes, so three replacements.
  std::size_t n = 1;
  for (; n < len && pos + n < s.size(); ++n) {
    const auto b = static_cast<unsigned char>(s[pos + n]);
    if (n == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
  }
  return n;
}
}  // namespace

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  // Only a first estimate: a single bad byte grows into the three bytes of U+FFFD.
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    if (decode_next(s, pos)) {
      out.append(s.substr(start, pos - start));
      continue;
    }
    pos = start + maximal_subpart(s, start);
    append_utf8(out, 0xFFFD);
  }
  return out;
}

}  // namespace ostrane::text
