#pragma once
// A pull reader over one JSON text, for readers that build their records straight from the
// bytes instead of from a parsed document.
//
// It takes only what parse() would take, and decodes strings and numbers with parse()'s own
// code; but a refusal carries no message: it is a plain false, and a reader that needs the
// message (or handles what the cursor declines, such as keys written with escapes) reads the
// text again with parse().
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace ostrane::json {

class Cursor {
 public:
  explicit Cursor(std::string_view text, std::size_t max_depth = ParseOptions{}.max_depth)
      : s_(text), max_depth_(max_depth) {}

  // Where the cursor stands, to read a value again another way.
  struct Mark {
    std::size_t offset;
    std::size_t depth;
  };
  Mark mark() const { return {i_, depth_}; }
  void rewind(Mark m) {
    i_ = m.offset;
    depth_ = m.depth;
  }

  // Whether the next byte after white space is c (nothing is consumed but the white space).
  bool next_is(char c) { return skip_ws() && s_[i_] == c; }

  // Scalars, each refused (false) when the next value is of another kind or out of range.
  bool string(std::string& out);
  bool i32(std::int32_t& out);
  bool i64(std::int64_t& out);
  bool u32(std::uint32_t& out);
  bool optional_i64(std::optional<std::int64_t>& out);  // null, or an i64
  bool null();  // consumes a null if one is next

  // Any value, as parse() builds it (the depth limit counts the containers already open).
  bool value(Value& out);
  bool skip() {
    Value ignored;
    return value(ignored);
  }

  // An object: member(key) is called with the cursor at the member's value and must read it;
  // its false ends the reading. Keys that need unescaping are declined.
  template <class F>
  bool object(F&& member) {
    bool more = false;
    if (!open('{', '}', more)) return false;
    while (more) {
      std::string_view k;
      if (!key(k) || !member(k) || !next('}', more)) return false;
    }
    return true;
  }
  // An array: element() reads one element.
  template <class F>
  bool array(F&& element) {
    bool more = false;
    if (!open('[', ']', more)) return false;
    while (more) {
      if (!element() || !next(']', more)) return false;
    }
    return true;
  }

  // Nothing but white space is left.
  bool end() { return !skip_ws(); }

 private:
  bool skip_ws() { return detail::skip_ws(s_, i_); }
  // Opens a container; `more` tells whether a member or an element follows.
  bool open(char bracket, char close, bool& more) {
    if (!next_is(bracket) || depth_ + 1 > max_depth_) return false;
    ++i_;
    ++depth_;
    if (!skip_ws()) return false;
    more = s_[i_] != close;
    if (!more) close_container();
    return true;
  }
  // After a member or an element: a comma (more follows) or the closing bracket.
  bool next(char close, bool& more) {
    if (!skip_ws()) return false;
    if (s_[i_] == ',') {
      ++i_;
      more = true;
      return true;
    }
    if (s_[i_] != close) return false;
    close_container();
    more = false;
    return true;
  }
  void close_container() {
    ++i_;
    --depth_;
  }
  // A plain key and its colon.
  bool key(std::string_view& out) {
    if (!next_is('"')) return false;
    const std::size_t start = ++i_;
    while (i_ < s_.size() && detail::kPlainByte[static_cast<unsigned char>(s_[i_])]) ++i_;
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    out = s_.substr(start, i_ - start);
    ++i_;
    if (!next_is(':')) return false;
    ++i_;
    return true;
  }
  bool number(Value& out);
  // A number read as T by read (json/read.hpp's checked readers); false when it does not fit.
  template <class T>
  bool integer(T& out, Result<T> (*read)(const Value&));

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t depth_ = 0;
  std::size_t max_depth_;
};

}  // namespace ostrane::json
