/*
 * Classifies and lower-cases single code points, using ICU where plain ASCII and fixed range
 * checks do not settle the matter. Text is read with next_scalar, and the code points it yields
 * can go straight to the other functions.
 */
#include "refs/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "text/utf8.hpp"

namespace ostrane::refs::unicode {

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto t = u_charType(static_cast<UChar32>(c));
  return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return;
  }
  // Two UTF-16 units hold any code point, using a surrogate pair above U+FFFF. A value U16_APPEND
  // refuses is passed on without case mapping.
  UChar src[2];
  int32_t n = 0;
  UBool bad = false;
  U16_APPEND(src, n, 2, static_cast<UChar32>(c), bad);
  if (bad) {
    text::append_utf8(out, c);
    return;
  }
  // A lone code point has no context, so the root locale's full mapping applies as such;
  // the longest full lower-case mapping is a few code points.
  UChar dst[16];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t len = u_strToLower(dst, 16, src, n, "", &err);
  if (U_FAILURE(err) || len > 16) {
    text::append_utf8(out, c);
    return;
  }
  // One code point may lower-case to several, as U+0130 becomes "i" plus U+0307, so the whole
  // result is walked and re-encoded as UTF-8.
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
    U16_NEXT(dst, i, len, cp);
    text::append_utf8(out, static_cast<char32_t>(cp));
  }
}

char32_t next_scalar(std::string_view s, std::size_t& pos) {
  if (auto c = text::decode_next(s, pos)) return *c;
  ++pos;
  return 0xFFFD;
}

}  // namespace ostrane::refs::unicode
