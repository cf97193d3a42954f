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
  Value(bool b) : type_(Type::Bool), b_(b) {}
  Value(std::string s) : type_(Type::String), s_(std::move(s)) {}
  Value(std::string_view s) : type_(Type::String), s_(s) {}
  Value(const char* s) : type_(Type::String), s_(s) {}
  Value(json::Array a);
  Value(json::Object o);
  // Integers: a non-negative value is always held as UInt, a negative one as Int.
  static Value integer(std::int64_t v);
  static Value uinteger(std::uint64_t v);
  static Value floating(double v);
  static Value array() { return Value(json::Array{}); }
  static Value object() { return Value(json::Object{}); }

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_bool() const { return type_ == Type::Bool; }
  bool is_integer() const { return type_ == Type::UInt || type_ == Type::Int; }
  bool is_float() const { return type_ == Type::Float; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }

  bool as_bool() const { return b_; }
  std::uint64_t as_u64() const { return u_; }  // valid for UInt
  std::int64_t as_i64() const { return i_; }   // valid for Int
  double as_f64() const { return f_; }         // valid for Float
  const std::string& as_string() const { return s_; }
  const json::Array& as_array() const { return arr_; }
  json::Array& as_array() { return arr_; }
  const json::Object& as_object() const { return obj_; }
  json::Object& as_object() { return obj_; }

  // First member with this key, or null.
  const Value* find(std::string_view key) const;
  // Appends a member (objects) or an element (arrays); returns *this for chaining.
  Value& add(std::string key, Value v);
  Value& push(Value v);

  bool operator==(const Value& other) const;

 private:
  Type type_ = Type::Null;
  bool b_ = false;
  std::uint64_t u_ = 0;
  std::int64_t i_ = 0;
  double f_ = 0;
  std::string s_;
  json::Array arr_;
  json::Object obj_;
};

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
