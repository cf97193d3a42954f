/*
 * Checks that a JSON value has the wanted kind and converts it, or returns an error that describes
 * the value found. The error builders put the message together from describe and name_list, so
 * wording stays the same across readers. Integer readers go through one template, which separates
 * a wrong kind from a number out of range. The tag and variant readers turn a name into its index
 * in the caller's list, so the order of that list is part of the result.
 */
#include "json/read.hpp"

#include <cmath>
#include <limits>

#include "json/number_text.hpp"
#include "text/utf8.hpp"

namespace ostrane::json {

namespace {

// Digits come out lowest first and are then copied in reverse. The do loop runs at least once, so
// zero gives "0", and eight places are enough for 32 bits.
void append_hex(std::string& out, std::uint32_t n) {
  static const char hex[] = "0123456789abcdef";
  char buf[8];
  int len = 0;
  do {
    buf[len++] = hex[n & 0xF];
    n >>= 4;
  } while (n != 0);
  while (len > 0) out += buf[--len];
}

// The text between the quotation marks of a string's description. Control characters other than
// tab, carriage return and line feed are written \0 or \u{hex} so a message stays one line.
void append_described_text(std::string& out, const std::string& s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const auto cp = text::decode_next(s, pos);
    if (!cp) {  // strings from the parser are valid; be safe with hand-built ones
      out += "\\u{fffd}";
      // Resumes one byte after the failed start, whatever decode_next did to pos, so the loop
      // always moves on and a later valid character is still found.
      pos = at + 1;
      continue;
    }
    switch (*cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) {
          out += "\\u{";
          append_hex(out, static_cast<std::uint32_t>(*cp));
          out += '}';
        } else {
          // Copies the character's original bytes, from its start up to where decode_next left
          // pos, so no encoding step is needed.
          out.append(s, at, pos - at);
        }
    }
  }
}

// A number outside the range of T is an invalid value, while a non-integer is an invalid type. As
// u8, 300 gives "invalid value: integer `300`, expected u8", but 5.0 gives "invalid type: floating
// point `5.0`, expected u8".
template <class T>
Result<T> read_integer(const Value& v, const char* expected) {
  if (v.type() == Value::Type::UInt) {
    // The comparison is made in 64 bits before the cast; casting first would turn 300 into 44 for
    // a u8 and hide the error.
    if (v.as_u64() > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return invalid_value(v, expected);
    }
    return static_cast<T>(v.as_u64());
  }
  if (v.type() == Value::Type::Int) {
    // Decided at compile time: a value of the Int kind is refused for each unsigned T without
    // looking at its number.
    if constexpr (std::numeric_limits<T>::is_signed) {
      if (v.as_i64() < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
        return invalid_value(v, expected);
      }
      return static_cast<T>(v.as_i64());
    } else {
      return invalid_value(v, expected);
    }
  }
  return invalid_type(v, expected);
}

// Null succeeds with an empty optional, so a caller can tell it from a failure. Other kinds follow
// the rules and messages of read_integer.
template <class T>
Result<std::optional<T>> read_optional_integer(const Value& v, const char* expected) {
  if (v.is_null()) return std::optional<T>();
  return std::optional<T>(TRY(read_integer<T>(v, expected)));
}

}  // namespace

std::string describe(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Type::UInt: return "integer `" + std::to_string(v.as_u64()) + "`";
    case Value::Type::Int: return "integer `" + std::to_string(v.as_i64()) + "`";
    case Value::Type::Float: {
      std::string out = "floating point `";
      const double f = v.as_f64();
      // NaN and the infinities are handled here because append_float_plain accepts finite values
      // only.
      if (std::isnan(f)) out += "NaN";
      else if (std::isinf(f)) out += f < 0 ? "-inf" : "inf";
      else append_float_plain(out, f);
      out += '`';
      return out;
    }
    case Value::Type::String: {
      std::string out = "string \"";
      append_described_text(out, v.as_string());
      out += '"';
      return out;
    }
    case Value::Type::Array: return "sequence";
    case Value::Type::Object: return "map";
  }
  return "null";
}

// The wording depends on the count: none, one, two joined by "or", or a comma list after "one of".
// Names are quoted as given, without escaping.
std::string name_list(std::span<const std::string_view> names) {
  std::string out;
  if (names.empty()) return "no variants";
  if (names.size() == 1) return "`" + std::string(names[0]) + "`";
  if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

Error invalid_type(const Value& v, std::string_view expected) {
  return Error::json("invalid type: " + describe(v) + ", expected " + std::string(expected));
}

Error invalid_value(const Value& v, std::string_view expected) {
  return Error::json("invalid value: " + describe(v) + ", expected " + std::string(expected));
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return Error::json("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Error unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  return Error::json("unknown variant `" + std::string(name) + "`, expected " + name_list(names));
}

Error missing_field(std::string_view key) { return Error::json("missing field `" + std::string(key) + "`"); }

Error duplicate_field(std::string_view key) {
  return Error::json("duplicate field `" + std::string(key) + "`");
}

// The label is the text shown after "expected" and is not derived from the type, so the two must
// be kept in step by hand.
Result<std::int32_t> read_i32(const Value& v) { return read_integer<std::int32_t>(v, "i32"); }
Result<std::int64_t> read_i64(const Value& v) { return read_integer<std::int64_t>(v, "i64"); }
Result<std::uint8_t> read_u8(const Value& v) { return read_integer<std::uint8_t>(v, "u8"); }
Result<std::uint16_t> read_u16(const Value& v) { return read_integer<std::uint16_t>(v, "u16"); }
Result<std::uint32_t> read_u32(const Value& v) { return read_integer<std::uint32_t>(v, "u32"); }
Result<std::uint64_t> read_u64(const Value& v) { return read_integer<std::uint64_t>(v, "u64"); }

Result<std::optional<std::int32_t>> read_optional_i32(const Value& v) {
  return read_optional_integer<std::int32_t>(v, "i32");
}
Result<std::optional<std::int64_t>> read_optional_i64(const Value& v) {
  return read_optional_integer<std::int64_t>(v, "i64");
}
Result<std::optional<std::uint32_t>> read_optional_u32(const Value& v) {
  return read_optional_integer<std::uint32_t>(v, "u32");
}

Result<std::string> read_string(const Value& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.as_string();
}

Result<std::optional<std::string>> read_optional_string(const Value& v) {
  if (v.is_null()) return std::optional<std::string>();
  if (!v.is_string()) return invalid_type(v, "a string");
  return std::optional<std::string>(v.as_string());
}

Result<bool> read_bool(const Value& v) {
  if (!v.is_bool()) return invalid_type(v, "a boolean");
  return v.as_bool();
}

// Stops at the first bad element, and the error describes that element, not the array: [1, 300]
// fails with integer `300`, expected u8. An empty array gives an empty vector.
Result<std::vector<std::uint8_t>> read_bytes(const Value& v) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::uint8_t> out;
  out.reserve(v.as_array().size());
  for (const auto& e : v.as_array()) out.push_back(TRY(read_u8(e)));
  return out;
}

// The returned index is cast straight to an enum by read_unit_enum, so names must stand in the
// order of the enum's values, counted from zero.
Result<std::size_t> read_unit_variant(const Value& v, std::span<const std::string_view> names) {
  const auto lookup = [&](const std::string& name) -> Result<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return unknown_variant(name, names);
  };
  if (v.is_string()) return lookup(v.as_string());
  if (v.is_object()) {
    const Object& members = v.as_object();
    if (members.size() != 1) {
      return Error::json("invalid value: map, expected map with a single key");
    }
    // The name is checked before its payload, so {"x": 1} with an unknown x reports the variant
    // and not the type of 1.
    const std::size_t i = TRY(lookup(members[0].first));
    if (!members[0].second.is_null()) return invalid_type(members[0].second, "unit");
    return i;
  }
  return invalid_type(v, "string or map");
}

// Finds out which variant a value holds and leaves its other fields for a later
// read_variant_fields call. In the array form, that call skips the first element, which this one
// has already accepted as the tag.
Result<std::size_t> read_internal_tag(const Value& v, std::string_view tag_key,
                                      std::span<const std::string_view> names,
                                      std::string_view union_name) {
  const auto variant_of = [&](const Value& tag) -> Result<std::size_t> {
    if (!tag.is_string()) return invalid_type(tag, "variant identifier");
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == tag.as_string()) return i;
    }
    return unknown_variant(tag.as_string(), names);
  };
  if (v.is_object()) {
    std::optional<std::size_t> found;
    for (const auto& m : v.as_object()) {
      if (m.first != tag_key) continue;
      // The loop goes on after a match just to catch a repeat. The second tag is refused before
      // its value is looked at, but a bad first tag is reported at once.
      if (found) return duplicate_field(tag_key);
      found = TRY(variant_of(m.second));
    }
    if (!found) return missing_field(tag_key);
    return *found;
  }
  if (v.is_array()) {
    // Must come before front(), which is undefined on an empty container. An empty array therefore
    // reports the tag as missing.
    if (v.as_array().empty()) return missing_field(tag_key);
    return variant_of(v.as_array().front());
  }
  return invalid_type(v, "internally tagged enum " + std::string(union_name));
}

}  // namespace ostrane::json
