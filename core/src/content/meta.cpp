/*
 * Reads the key and value rows of content_meta and turns them into typed records. Each value
 * passes through get as text; numbers and the edition are then parsed, and a value that does not
 * fit is reported with its key and its debug_form. The two record readers stop at the first key
 * that fails, so a record is returned complete or not at all.
 */
#include "content/meta.hpp"

#include <cstdio>

#include "json/json.hpp"
#include "text/utf8.hpp"

namespace ostrane::content::meta {

Result<std::string> get(db::Connection& conn, std::string_view key) {
  db::Statement st = TRY(conn.prepare("SELECT value FROM content_meta WHERE key = ?1"));
  TRY(st.bind_text(1, key));
  const bool row = TRY(st.step());
  if (!row) return Error::not_found("content_meta." + std::string(key));
  return st.column_text(0);
}

std::string debug_form(std::string_view s) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < s.size()) {
    // decode_next advances pos, so the start is kept to copy a character's original bytes, or to
    // resume one byte later after a failed decode.
    const std::size_t at = pos;
    const auto cp = text::decode_next(s, pos);
    if (!cp) {  // stored text is checked UTF-8; keep going byte-wise for safety
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[at]));
      out += buf;
      pos = at + 1;
      continue;
    }
    switch (*cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default:
        if (*cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(*cp));
          out += buf;
        } else {
          out.append(s.substr(at, pos - at));
        }
    }
  }
  out += "\"";
  return out;
}

Result<std::uint32_t> parse_number(std::string_view key, std::string_view stored) {
  auto fail = [&](const char* reason) {
    return Error::text_shape("content_meta." + std::string(key),
                             debug_form(stored) + " is not a number: " + reason);
  };
  std::string_view digits = stored;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // Tests stored, not digits, so that an empty value and a lone "+" get different messages.
  if (stored.empty()) return fail("cannot parse integer from empty string");
  if (digits.empty()) return fail("invalid digit found in string");
  std::uint64_t value = 0;
  bool too_large = false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return fail("invalid digit found in string");
    // Once the limit is passed the sum stops growing, so it cannot overflow 64 bits, but the scan
    // goes on: 4294967296 is too large, while 4294967296x is reported as an invalid digit.
    if (!too_large) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      if (value > 0xFFFFFFFFull) too_large = true;
    }
  }
  if (too_large) return fail("number too large to fit in target type");
  return static_cast<std::uint32_t>(value);
}

Result<model::Edition> parse_edition(std::string_view stored) {
  auto fail = [&](const std::string& why) {
    return Error::text_shape("content_meta.edition", debug_form(stored) + " is not a contract Edition: " + why);
  };
  // Quoting the bare value lets the JSON parser read it as a string, so escapes in it are decoded
  // before the case-sensitive comparison below.
  std::string quoted;
  quoted.reserve(stored.size() + 2);
  quoted.push_back('"');
  quoted.append(stored);
  quoted.push_back('"');
  auto parsed = json::parse(quoted);
  if (!parsed) return fail(parsed.error().detail());
  if (!parsed->is_string()) return fail("invalid type, expected string");
  const std::string& name = parsed->as_string();
  if (name == "reference") return model::Edition::Reference;
  if (name == "reader") return model::Edition::Reader;
  return fail("unknown variant `" + name + "`, expected `reference` or `reader`");
}

Result<model::ContentMeta> read_content_meta(db::Connection& conn) {
  model::ContentMeta m;
  m.edition = TRY(parse_edition(TRY(get(conn, "edition"))));
  m.schema_version = TRY(parse_number("schema_version", TRY(get(conn, "schema_version"))));
  m.source_tag = TRY(get(conn, "source_tag"));
  m.source_commit = TRY(get(conn, "source_commit"));
  m.built_at = TRY(get(conn, "built_at"));
  m.verses_sha256 = TRY(get(conn, "verses_sha256"));
  m.verse_count = TRY(parse_number("verse_count", TRY(get(conn, "verse_count"))));
  return m;
}

Result<model::Credits> read_credits(db::Connection& conn) {
  // Loads all the metadata though only the edition is used, so a missing or malformed value there
  // fails the credits too.
  const model::ContentMeta m = TRY(read_content_meta(conn));
  model::Credits c;
  c.scripture_text = TRY(get(conn, "attribution_scripture_text"));
  c.this_edition = TRY(get(conn, "attribution_this_edition"));
  // For the reader edition the key is not looked up, so its absence is no error and compilation
  // keeps its default.
  if (m.edition == model::Edition::Reference) c.compilation = TRY(get(conn, "attribution_compilation"));
  c.typography = TRY(get(conn, "attribution_typography"));
  return c;
}

}  // namespace ostrane::content::meta
