#pragma once
// Strict JSON reader and exact writer.
//
// Reading keeps object members in document order, duplicates included, so record readers can
// refuse a repeated field; numbers keep their exact class (u64, i64 or f64); text is checked
// UTF-8; nesting deeper than the limit is an error, never deep recursion.
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ostrane/result.hpp"

namespace ostrane::json {

namespace detail {
// Bytes a JSON string carries as they are: printable ASCII but the quote and the backslash.
inline constexpr auto kPlainByte = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

// Moves i past JSON white space; false when the text ends there.
inline bool skip_ws(std::string_view s, std::size_t& i) {
  while (i < s.size()) {
    const char c = s[i];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return true;
    ++i;
  }
  return false;
}
}  // namespace detail

class Value;
using Member = std::pair<std::string, Value>;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

class Value {
 public:
  enum class Type : std::uint8_t { Null, Bool, UInt, Int, Float, String, Array, Object };

  Value() = default;  // null
  Value(std::nullptr_t) {}
  Value(bool b) : v_(std::in_place_index<1>, b) {}
  Value(std::string s) : v_(std::in_place_index<5>, std::move(s)) {}
  Value(std::string_view s) : v_(std::in_place_index<5>, s) {}
  Value(const char* s) : v_(std::in_place_index<5>, s) {}
  Value(json::Array a);
  Value(json::Object o);
  // Integers: a non-negative value is always held as UInt, a negative one as Int.
  static Value integer(std::int64_t v);
  static Value uinteger(std::uint64_t v);
  static Value floating(double v);
  static Value array() { return Value(json::Array{}); }
  static Value object() { return Value(json::Object{}); }

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_integer() const { return type() == Type::UInt || type() == Type::Int; }
  bool is_float() const { return type() == Type::Float; }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }

  // Accessors of another kind give a zero or empty value, never a failure.
  bool as_bool() const { return is_bool() && std::get<1>(v_); }
  std::uint64_t as_u64() const { return type() == Type::UInt ? std::get<2>(v_) : 0; }
  std::int64_t as_i64() const { return type() == Type::Int ? std::get<3>(v_) : 0; }
  double as_f64() const { return is_float() ? std::get<4>(v_) : 0.0; }
  const std::string& as_string() const;
  const json::Array& as_array() const;
  json::Array& as_array();    // a non-array becomes an empty array
  const json::Object& as_object() const;
  json::Object& as_object();  // a non-object becomes an empty object

  // First member with this key, or null.
  const Value* find(std::string_view key) const;
  // Appends a member (objects) or an element (arrays); returns *this for chaining.
  Value& add(std::string key, Value v);
  Value& push(Value v);

  // Where a parsed value lies in its text: the byte offset just past its last character, and for
  // an object member's value the offset just past the member's key. Zero for built values.
  std::size_t end_offset() const { return end_; }
  std::size_t key_end_offset() const { return key_end_; }
  void set_offsets(std::size_t end, std::size_t key_end) { end_ = end; key_end_ = key_end; }

  // Compares contents; positions are not part of a value.
  bool operator==(const Value& other) const { return v_ == other.v_; }

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, json::Array, json::Object> v_;
  std::size_t end_ = 0;
  std::size_t key_end_ = 0;
};

// "at line L column C" for a byte offset of the text, in the parser's convention (lines from 1;
// the column counts the bytes of the line up to the offset).
std::string position_text(std::string_view text, std::size_t offset);

struct ParseOptions {
  std::size_t max_depth = 128;
};

// Parses one JSON document (surrounding whitespace allowed). Failure: Error::json whose detail
// reads "<what> at line L column C".
Result<Value> parse(std::string_view text, ParseOptions options = {});

// The object as a command argument map sees it: each key once (the last occurrence wins),
// members in ascending byte order of their keys; applied at every level.
Value canonical_object_order(const Value& v);

// An object key checked at compile time to need no escaping: "verseId"_key.
class PlainKey {
 public:
  consteval PlainKey(const char* s, std::size_t n) : text_(s, n) {
    for (const char c : text_)
      if (!detail::kPlainByte[static_cast<unsigned char>(c)]) throw "this key needs escaping";
  }
  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};
namespace literals {
consteval PlainKey operator""_key(const char* s, std::size_t n) { return PlainKey(s, n); }
}  // namespace literals

// Streaming writer. Compact: no whitespace. Pretty: two-space indent, ": " after keys,
// "[]" and "{}" for empty containers, no trailing newline.
class Writer {
 public:
  enum class Style : std::uint8_t { Compact, Pretty };
  explicit Writer(Style style = Style::Compact) : style_(style) {}
  // Continues an existing text: the written value is appended to `out` (take() hands it back).
  explicit Writer(std::string out, Style style = Style::Compact) : style_(style), out_(std::move(out)) {}

  // The writes of every record are inline: most of a record's cost is these few steps.
  Writer& begin_object() { return open('{', true); }
  Writer& end_object() { return close('}'); }
  Writer& begin_array() { return open('[', false); }
  Writer& end_array() { return close(']'); }
  Writer& key(std::string_view k) {
    assert(!stack_.empty() && stack_.back().object && !after_key_);
    if (style_ == Style::Pretty) {
      pretty_before_value();
      escaped_key(k);
    } else {
      if (comma_) out_.push_back(',');
      // Keys are nearly always plain names, written without the escaping walk.
      bool plain = true;
      for (const char c : k) plain &= detail::kPlainByte[static_cast<unsigned char>(c)];
      if (plain) {
        out_.push_back('"');
        out_.append(k);
        out_.append("\":", 2);
      } else {
        escaped_key(k);
      }
    }
    comma_ = false;
    after_key_ = true;
    return *this;
  }
  // A key known at compile time to need no escaping ("name"_key) skips the check.
  Writer& key(PlainKey k) {
    assert(!stack_.empty() && stack_.back().object && !after_key_);
    if (style_ == Style::Pretty) {
      pretty_before_value();
    } else if (comma_) {
      out_.push_back(',');
    }
    out_.push_back('"');
    out_.append(k.text());
    if (style_ == Style::Pretty) out_.append("\": ", 3);
    else out_.append("\":", 2);
    comma_ = false;
    after_key_ = true;
    return *this;
  }
  Writer& null() {
    before_value();
    out_.append("null", 4);
    return *this;
  }
  Writer& boolean(bool b) {
    before_value();
    if (b) out_.append("true", 4);
    else out_.append("false", 5);
    return *this;
  }
  Writer& integer(std::int64_t v) { return number(v); }
  Writer& uinteger(std::uint64_t v) { return number(v); }
  Writer& floating(double v);
  Writer& string(std::string_view s);
  Writer& value(const Value& v);
  // Inserts already-serialised JSON as one value (for nesting a record's own writer output).
  Writer& raw(std::string_view json_text);

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  // Inline: it runs before every value and key written. A compact writer needs only to know
  // whether a comma is due; the pretty form also indents.
  void before_value() {
    if (style_ == Style::Pretty) return pretty_before_value();
    if (comma_) out_.push_back(',');
    comma_ = true;
    after_key_ = false;
  }
  void pretty_before_value();
  void indent();
  void escaped_key(std::string_view k);
  Writer& open(char bracket, bool object) {
    before_value();
    out_.push_back(bracket);
    stack_.push_back({object});
    comma_ = false;
    return *this;
  }
  Writer& close(char bracket) {
    assert(!stack_.empty() && stack_.back().object == (bracket == '}') && !after_key_);
    const bool empty = !comma_;
    stack_.pop_back();
    if (style_ == Style::Pretty && !empty) indent();
    out_.push_back(bracket);
    comma_ = true;
    return *this;
  }
  template <class T>
  Writer& number(T v) {
    before_value();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, static_cast<std::size_t>(r.ptr - buf));
    return *this;
  }
  struct Frame { bool object; };
  Style style_;
  std::string out_;
  std::vector<Frame> stack_;
  bool after_key_ = false;
  bool comma_ = false;  // a value or key was written at this level since it opened
};

std::string to_string(const Value& v, Writer::Style style = Writer::Style::Compact);
// Appends s as a JSON string literal with the writer's escaping.
void append_escaped(std::string& out, std::string_view s);

}  // namespace ostrane::json
