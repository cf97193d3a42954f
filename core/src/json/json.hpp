#pragma once
// Strict JSON reader and exact writer.
//
// Reading keeps object members in document order, duplicates included, so record readers can
// refuse a repeated field; numbers keep their exact class (u64, i64 or f64); text is checked
// UTF-8; nesting deeper than the limit is an error, never deep recursion.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ostrane/result.hpp"

namespace ostrane::json {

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

// Streaming writer. Compact: no whitespace. Pretty: two-space indent, ": " after keys,
// "[]" and "{}" for empty containers, no trailing newline.
class Writer {
 public:
  enum class Style : std::uint8_t { Compact, Pretty };
  explicit Writer(Style style = Style::Compact) : style_(style) {}

  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view k);
  Writer& null();
  Writer& boolean(bool b);
  Writer& integer(std::int64_t v);
  Writer& uinteger(std::uint64_t v);
  Writer& floating(double v);
  Writer& string(std::string_view s);
  Writer& value(const Value& v);
  // Inserts already-serialised JSON as one value (for nesting a record's own writer output).
  Writer& raw(std::string_view json_text);

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  struct Frame { bool object; bool empty; };
  Style style_;
  std::string out_;
  std::vector<Frame> stack_;
  bool after_key_ = false;
};

std::string to_string(const Value& v, Writer::Style style = Writer::Style::Compact);
// Appends s as a JSON string literal with the writer's escaping.
void append_escaped(std::string& out, std::string_view s);

}  // namespace ostrane::json
