/*
 * Thin wrappers over ICU and the UTF-8 helpers, with white space and counting done on plain bytes.
 * White space here is ASCII only, so a no-break space passes through untouched. The functions
 * share no state. Malformed UTF-8 becomes an error in to_nfc, false in is_nfc and U+FFFD in
 * to_u32.
 */
#include "text_util.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "text/utf8.hpp"

namespace ostrane::content_build {

namespace {
bool ascii_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v'; }
}  // namespace

std::string collapse_spaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool in_space = false;
  for (char c : s) {
    if (ascii_space(c)) {
      if (!in_space) out.push_back(' ');
      // Set even when no space was written, so "a \n b" gives "a b" with one space.
      in_space = true;
    } else {
      out.push_back(c);
      in_space = false;
    }
  }
  return out;
}

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && ascii_space(s[b])) ++b;
  while (e > b && ascii_space(s[e - 1])) --e;
  // For input that is all white space b meets e, and the result is empty.
  return std::string(s.substr(b, e - b));
}

std::string clean(std::string_view s) { return trim(collapse_spaces(s)); }

Result<std::string> to_nfc(std::string_view s) {
  // ICU would silently turn malformed bytes into U+FFFD, so they have to be caught before the
  // conversion.
  if (!text::is_valid_utf8(s)) return Error::invalid("text is not valid UTF-8");
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return Error::invalid(std::string("no NFC normaliser: ") + u_errorName(status));
  icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  icu::UnicodeString out = nfc->normalize(in, status);
  if (U_FAILURE(status)) return Error::invalid(std::string("NFC failed: ") + u_errorName(status));
  std::string result;
  out.toUTF8String(result);
  return result;
}

bool is_nfc(std::string_view s) {
  if (!text::is_valid_utf8(s)) return false;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  UBool yes = nfc->isNormalized(in, status);
  return U_SUCCESS(status) && yes;
}

int count_occurrences(std::string_view s, std::string_view word) {
  int n = 0;
  // An empty word would match without moving `at` forward, and the loop would not end.
  if (word.empty()) return n;
  // The search resumes after the whole match: "aa" stands twice in "aaaa", not three times.
  for (std::size_t at = s.find(word); at != std::string_view::npos; at = s.find(word, at + word.size())) ++n;
  return n;
}

// Full case mapping can lengthen the text ("ß" becomes "SS"), so offsets into the input do not
// hold for the result.
std::string to_upper(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    auto cp = text::decode_next(s, pos);
    if (!cp) {
      out.push_back(U'\uFFFD');
      // Steps over the byte that did not decode, so the loop moves on.
      ++pos;
      continue;
    }
    out.push_back(*cp);
  }
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) text::append_utf8(out, c);
  return out;
}

std::optional<char32_t> forbidden_char(std::string_view s) {
  // Every forbidden character is ASCII or one of three known sequences, so bytes suffice.
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Tabs and line breaks fall under 0x20 and are refused too.
    if (c < 0x20 || c == '<' || c == '>' || c == 0x7F) return c;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return U'\u0085';
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9. Other characters that begin E2 80, such as
    // curly quotes, pass.
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80) {
      unsigned char d = static_cast<unsigned char>(s[i + 2]);
      if (d == 0xA8) return U'\u2028';
      if (d == 0xA9) return U'\u2029';
    }
  }
  return std::nullopt;
}

}  // namespace ostrane::content_build
