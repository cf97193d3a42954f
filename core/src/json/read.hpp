#pragma once
// Reading records out of JSON values, with the fixed message texts the front end and the sync
// services see. Every failure is Error::json holding the bare message: no prefix, no position.
//
// A record reader is declared once as a table of fields:
//
//   Result<VerseRangeArgs> read_verse_range_args(const json::Value& v) {
//     static const json::RecordReader<VerseRangeArgs> reader =
//         json::RecordReader<VerseRangeArgs>("VerseRangeArgs")
//             .field("startVerseId", &VerseRangeArgs::start_verse_id, json::read_i32)
//             .field("endVerseId", &VerseRangeArgs::end_verse_id, json::read_i32);
//     return reader.read(v);
//   }
//
// `field` is required; `optional` (member of type std::optional<T>, reader returning
// Result<std::optional<T>>) reads as none when the key is absent. A field reader is any callable
// taking const Value& and returning Result<T>, nested record readers included.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "ostrane/result.hpp"

namespace ostrane::json {

// ---- Descriptions and message texts -----------------------------------------------------------

// "null", "boolean `true`", "integer `-5`", "floating point `5.0`", "string \"a\\\"b\"",
// "sequence", "map".
std::string describe(const Value& v);

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(std::span<const std::string_view> names);

Error invalid_type(const Value& v, std::string_view expected);   // invalid type: {}, expected {}
Error invalid_value(const Value& v, std::string_view expected);  // invalid value: {}, expected {}
Error invalid_length(std::size_t length, std::string_view expected);
Error unknown_variant(std::string_view name, std::span<const std::string_view> names);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);

// ---- Field value readers ----------------------------------------------------------------------

Result<std::int32_t> read_i32(const Value& v);                    // "i32"
Result<std::int64_t> read_i64(const Value& v);                    // "i64"
Result<std::uint8_t> read_u8(const Value& v);                     // "u8"
Result<std::uint16_t> read_u16(const Value& v);                   // "u16"
Result<std::uint32_t> read_u32(const Value& v);                   // "u32"
Result<std::uint64_t> read_u64(const Value& v);                   // "u64"
Result<std::optional<std::int32_t>> read_optional_i32(const Value& v);   // null or "i32"
Result<std::optional<std::int64_t>> read_optional_i64(const Value& v);   // null or "i64"
Result<std::optional<std::uint32_t>> read_optional_u32(const Value& v);  // null or "u32"
Result<std::string> read_string(const Value& v);                  // "a string"
Result<std::optional<std::string>> read_optional_string(const Value& v);  // null or "a string"
Result<bool> read_bool(const Value& v);                           // "a boolean"
Result<std::vector<std::uint8_t>> read_bytes(const Value& v);     // "a sequence" of u8

// ---- Unit enumerations ------------------------------------------------------------------------

// The index of the variant among `names` (declaration order). Accepts "name" and {"name": null}.
Result<std::size_t> read_unit_variant(const Value& v, std::span<const std::string_view> names);

template <class E>
Result<E> read_unit_enum(const Value& v, std::span<const std::string_view> names) {
  const std::size_t i = TRY(read_unit_variant(v, names));
  return static_cast<E>(i);
}

// ---- Records ----------------------------------------------------------------------------------

// How the array form of a record names itself in length messages.
struct ArrayForm {
  std::string too_short;  // "struct Name with N elements"
  std::string too_long;   // "fewer elements in array"
};

template <class R>
class RecordReader {
 public:
  // `name` is the type name messages use: "struct {name}", "struct {name} with {N} elements".
  explicit RecordReader(std::string name) : name_(std::move(name)) {}

  template <class T, class F>
  RecordReader field(std::string key, T R::*member, F reader) && {
    fields_.push_back({std::move(key), true, [member, reader](const Value& v, R& r) -> Result<void> {
                         r.*member = TRY(reader(v));
                         return ok();
                       }});
    return std::move(*this);
  }

  template <class T, class F>
  RecordReader optional(std::string key, std::optional<T> R::*member, F reader) && {
    fields_.push_back({std::move(key), false, [member, reader](const Value& v, R& r) -> Result<void> {
                         r.*member = TRY(reader(v));
                         return ok();
                       }});
    return std::move(*this);
  }

  std::size_t size() const { return fields_.size(); }
  const std::string& name() const { return name_; }

  // The whole record rule: object form, array form, or "invalid type: {}, expected struct {name}".
  Result<R> read(const Value& v) const {
    if (v.is_object()) return read_members(v.as_object());
    if (v.is_array()) {
      return read_elements(v.as_array(), {"struct " + name_ + " with " + std::to_string(size()) +
                                              (size() == 1 ? " element" : " elements"),
                                          "fewer elements in array"});
    }
    return invalid_type(v, "struct " + name_);
  }

  // Object form: members in the order given (duplicates refused), other keys skipped unexamined,
  // then the first missing required field in declared order.
  Result<R> read_members(const Object& members) const {
    R r{};
    std::vector<bool> seen(fields_.size(), false);
    for (const auto& m : members) {
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].key != m.first) continue;
        if (seen[i]) return duplicate_field(m.first);
        seen[i] = true;
        TRY(fields_[i].read(m.second, r));
        break;
      }
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (!seen[i] && fields_[i].required) return missing_field(fields_[i].key);
    }
    return r;
  }

  // Array form: one element per field in declared order (optional ones too; null reads as none).
  Result<R> read_elements(std::span<const Value> elements, const ArrayForm& form) const {
    R r{};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i >= elements.size()) return invalid_length(elements.size(), form.too_short);
      TRY(fields_[i].read(elements[i], r));
    }
    if (elements.size() > fields_.size()) return invalid_length(elements.size(), form.too_long);
    return r;
  }

 private:
  struct Field {
    std::string key;
    bool required;
    std::function<Result<void>(const Value&, R&)> read;
  };
  std::string name_;
  std::vector<Field> fields_;
};

// ---- Internally tagged unions -----------------------------------------------------------------

// Reads the tag of an internally tagged union: the member `tag_key` of an object (wherever it
// stands; a second one is a duplicate) or the first element of an array. The tag must be a string
// naming one of `names`. Returns the variant's index. Other members and elements are not looked
// at; read them afterwards with read_variant_fields. `union_name` names the union in
// "invalid type: {}, expected internally tagged enum {union_name}".
Result<std::size_t> read_internal_tag(const Value& v, std::string_view tag_key,
                                      std::span<const std::string_view> names,
                                      std::string_view union_name);

// Reads the chosen variant's fields from a value whose tag read_internal_tag accepted: an
// object's members (the tag member is not a field, so it is skipped), or an array's elements
// after the tag. The reader's name is the variant's, e.g. "NoteBody::Ink".
template <class R>
Result<R> read_variant_fields(const Value& v, const RecordReader<R>& reader) {
  if (v.is_object()) return reader.read_members(v.as_object());
  const std::size_t n = reader.size();
  const std::string count = std::to_string(n) + (n == 1 ? " element" : " elements");
  const std::span<const Value> elements(v.as_array());
  return reader.read_elements(elements.subspan(1),
                              {"struct variant " + reader.name() + " with " + count, count + " in sequence"});
}

}  // namespace ostrane::json
