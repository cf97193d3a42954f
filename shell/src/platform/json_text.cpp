/*
 * Writes text as JSON string literals in one pass over its bytes, after replacing any invalid
 * UTF-8. Paths take the same route only when they are valid already; otherwise the caller gets
 * none and can build a sentence to show.
 */
#include "platform/json_text.hpp"

#include <cstdio>

#include "text/utf8.hpp"

namespace ostrane::platform {

std::string json_quote(std::string_view raw) {
  std::string repaired;
  if (!ostrane::text::is_valid_utf8(raw)) repaired = ostrane::text::to_valid_utf8(raw);
  // An empty repaired string means the input was valid, since replacing bad bytes always leaves
  // some text.
  std::string_view text = repaired.empty() ? raw : std::string_view(repaired);
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // U+2028 is the three bytes E2 80 A8; this skips two and the loop's own step the third.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::optional<std::string> path_json(std::string_view path) {
  if (!ostrane::text::is_valid_utf8(path)) return std::nullopt;
  return json_quote(path);
}

std::string unusable_path_sentence(std::string_view path) {
  return "The path " + ostrane::text::to_valid_utf8(path) +
         " is not valid UTF-8, so the app cannot use it. Rename it and choose it again.";
}

}  // namespace ostrane::platform
