/*
 * Turns JSON text into Value trees, reorders them and writes them back as text. parse() runs one
 * Parser over the whole text; it keeps open containers in a vector of frames, so nested input does
 * not deepen the call stack. A Cursor starts a short-lived Parser at its own offset for each
 * string, number, null or whole value, and takes over the parser's offset only when that succeeds.
 * Errors are built where they occur, with the line and column worked out from the byte offset.
 * Writing and canonical ordering do recurse, one call per level of the Value.
 */
#include "json/json.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "json/cursor.hpp"
#include "json/number_text.hpp"
#include "json/read.hpp"
#include "text/utf8.hpp"

namespace ostrane::json {

// ---------------------------------------------------------------------------------------------
// Value

Value::Value(json::Array a) : v_(std::in_place_index<6>, std::move(a)) {}
Value::Value(json::Object o) : v_(std::in_place_index<7>, std::move(o)) {}

// Zero and above go to uinteger() because equality also compares which alternative is held: a 5
// built here must equal the 5 that the parser makes.
Value Value::integer(std::int64_t v) {
  if (v >= 0) return uinteger(static_cast<std::uint64_t>(v));
  Value out;
  // The index has to match the position of Int in Value::Type, since type() is a plain cast of the
  // variant's index.
  out.v_.emplace<3>(v);
  return out;
}

Value Value::uinteger(std::uint64_t v) {
  Value out;
  out.v_.emplace<2>(v);
  return out;
}

Value Value::floating(double v) {
  Value out;
  out.v_.emplace<4>(v);
  return out;
}

// The fallback is a static, so the returned reference stays valid when the value is of another
// kind.
const std::string& Value::as_string() const {
  static const std::string kEmpty;
  return is_string() ? std::get<5>(v_) : kEmpty;
}

const json::Array& Value::as_array() const {
  static const json::Array kEmpty;
  return is_array() ? std::get<6>(v_) : kEmpty;
}

// Asking a mutable value of another kind for its array discards what it held. Use the const
// overload to look without changing.
json::Array& Value::as_array() {
  if (!is_array()) v_.emplace<6>();
  return std::get<6>(v_);
}

const json::Object& Value::as_object() const {
  static const json::Object kEmpty;
  return is_object() ? std::get<7>(v_) : kEmpty;
}

json::Object& Value::as_object() {
  if (!is_object()) v_.emplace<7>();
  return std::get<7>(v_);
}

// A linear scan that stops at the first match, so with a repeated key it answers differently from
// canonical_object_order, which keeps the last. The pointer goes into the member vector and does
// not survive adding a member that makes it grow.
const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  for (const auto& m : std::get<7>(v_)) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

// A null value becomes the container on its first add or push, so builders can start from Value().
Value& Value::add(std::string key, Value v) {
  // Where asserts are compiled out, adding to a string or number replaces it with a new object.
  assert(is_null() || is_object());
  as_object().emplace_back(std::move(key), std::move(v));
  return *this;
}

Value& Value::push(Value v) {
  assert(is_null() || is_array());
  as_array().push_back(std::move(v));
  return *this;
}

std::string position_text(std::string_view text, std::size_t offset) {
  // An offset past the end is treated as the end of the text, which also keeps the loop in bounds.
  offset = std::min(offset, text.size());
  std::size_t line = 1, start_of_line = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      start_of_line = i + 1;
    }
  }
  return "at line " + std::to_string(line) + " column " + std::to_string(offset - start_of_line);
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// Each code needs a case in code_text(); without one its message falls back to the general text
// there.
enum class Code {
  EofWhileParsingList,
  EofWhileParsingObject,
  EofWhileParsingString,
  EofWhileParsingValue,
  ExpectedColon,
  ExpectedListCommaOrEnd,
  ExpectedObjectCommaOrEnd,
  ExpectedSomeIdent,
  ExpectedSomeValue,
  InvalidEscape,
  InvalidNumber,
  NumberOutOfRange,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  KeyMustBeAString,
  LoneLeadingSurrogateInHexEscape,
  TrailingComma,
  TrailingCharacters,
  UnexpectedEndOfHexEscape,
  RecursionLimitExceeded,
};

const char* code_text(Code c) {
  switch (c) {
    case Code::EofWhileParsingList: return "EOF while parsing a list";
    case Code::EofWhileParsingObject: return "EOF while parsing an object";
    case Code::EofWhileParsingString: return "EOF while parsing a string";
    case Code::EofWhileParsingValue: return "EOF while parsing a value";
    case Code::ExpectedColon: return "expected `:`";
    case Code::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case Code::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case Code::ExpectedSomeIdent: return "expected ident";
    case Code::ExpectedSomeValue: return "expected value";
    case Code::InvalidEscape: return "invalid escape";
    case Code::InvalidNumber: return "invalid number";
    case Code::NumberOutOfRange: return "number out of range";
    case Code::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case Code::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Code::KeyMustBeAString: return "key must be a string";
    case Code::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case Code::TrailingComma: return "trailing comma";
    case Code::TrailingCharacters: return "trailing characters";
    case Code::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case Code::RecursionLimitExceeded: return "recursion limit exceeded";
  }
  return "invalid JSON";
}

// The parser works on a byte cursor. Positions in messages are the line (from 1) and the column in
// bytes: `at(index)` names the byte just consumed (column 0 before the first byte of a line),
// `peek_error` the byte about to be looked at.
class Parser {
 public:
  Parser(std::string_view text, std::size_t max_depth, std::size_t start = 0)
      : s_(text), i_(start), max_depth_(max_depth) {}

  Result<Value> document();
  // One value from the current offset, leading white space included, nothing after it.
  Result<Value> value();
  // After the opening quotation mark; consumes the closing one.
  Result<std::string> string_body();
  // At a minus sign or a digit.
  Result<Value> number();
  // After the first letter of null, true or false.
  Result<void> ident(const char* rest);
  std::size_t offset() const { return i_; }

 private:
  // One open container. The finished container is moved out of its frame and becomes a value for
  // the frame below.
  struct Frame {
    Value container;
    std::string key;  // objects: key of the member whose value is being read
    std::size_t key_end = 0;
    // True until the first member or element begins. It keeps a comma right after the opening
    // bracket from passing as a separator.
    bool first = true;
  };

  // Rescans the text from its start, so line counting costs nothing until something fails.
  Error error_at(Code c, std::size_t index) const {
    std::size_t start_of_line = 0;
    std::size_t line = 1;
    for (std::size_t i = 0; i < index; ++i) {
      if (s_[i] == '\n') {
        ++line;
        start_of_line = i + 1;
      }
    }
    return Error::json(std::string(code_text(c)) + " at line " + std::to_string(line) + " column " +
                       std::to_string(index - start_of_line));
  }
  Error error(Code c) const { return error_at(c, i_); }
  // Counts the byte at i_ as if it were consumed, so the column names it; at the end of the text
  // it gives the same position as error().
  Error peek_error(Code c) const { return error_at(c, std::min(i_ + 1, s_.size())); }

  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  // Skips white space; false at the end of the text.
  bool skip_ws() { return detail::skip_ws(s_, i_); }

  Result<Value> scalar_or_open(std::vector<Frame>& stack, bool& opened);
  Result<std::uint16_t> hex4();
  Result<void> escape(std::string& out);

  std::string_view s_;
  std::size_t i_ = 0;
  std::size_t max_depth_;
};

Result<void> Parser::ident(const char* rest) {
  for (const char* p = rest; *p; ++p) {
    if (at_end()) return error(Code::EofWhileParsingValue);
    // Consumed before the comparison so that the error names the byte that differs.
    const char c = s_[i_++];
    if (c != *p) return error(Code::ExpectedSomeIdent);
  }
  return ok();
}

// Integer digits are summed exactly. A fraction, an exponent or a sum too large for u64 sends the
// whole text, sign included, to the decimal conversion instead.
Result<Value> Parser::number() {
  const std::size_t start = i_;
  bool negative = false;
  if (peek() == '-') {
    negative = true;
    ++i_;
  }
  if (at_end()) return error(Code::EofWhileParsingValue);
  const char first = s_[i_++];
  bool integral_overflow = false;
  std::uint64_t significand = 0;
  if (first == '0') {
    // A zero may not be followed by another digit: 0 and 0.5 pass, 01 is refused.
    if (!at_end() && peek() >= '0' && peek() <= '9') return peek_error(Code::InvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // Tested before multiplying, as the product itself would wrap. The largest u64 ends in 5, so
      // 18446744073709551615 still fits, while the same digits ending in 6 set the flag.
      if (!integral_overflow &&
          (significand > UINT64_MAX / 10 || (significand == UINT64_MAX / 10 && digit > UINT64_MAX % 10))) {
        // The flag stays set and the loop goes on, because the remaining digits still have to be
        // consumed.
        integral_overflow = true;
      }
      if (!integral_overflow) significand = significand * 10 + digit;
      ++i_;
    }
  } else {
    return error(Code::InvalidNumber);
  }
  bool is_float = integral_overflow;
  if (!at_end() && peek() == '.') {
    is_float = true;
    ++i_;
    const std::size_t digits_at = i_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
    // At least one digit must follow the point, so 1. is refused, whether the text ends there or
    // goes on.
    if (i_ == digits_at) {
      return at_end() ? peek_error(Code::EofWhileParsingValue) : peek_error(Code::InvalidNumber);
    }
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    is_float = true;
    ++i_;
    if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
    if (at_end()) return error(Code::EofWhileParsingValue);
    const char d = s_[i_++];
    if (d < '0' || d > '9') return error(Code::InvalidNumber);
    while (!at_end() && peek() >= '0' && peek() <= '9') ++i_;
  }
  if (!is_float) {
    if (!negative) return Value::uinteger(significand);
    // -0 and values below i64 min are floating-point numbers.
    if (significand == 0) return Value::floating(-0.0);
    // The negative side reaches one further than the positive. That one magnitude,
    // 9223372036854775808, cannot be negated as an i64, so INT64_MIN is chosen directly; anything
    // larger falls through to floating point.
    if (significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      return Value::integer(significand == static_cast<std::uint64_t>(INT64_MAX) + 1
                                ? INT64_MIN
                                : -static_cast<std::int64_t>(significand));
    }
  }
  auto parsed = parse_decimal_text(s_.substr(start, i_ - start));
  if (!parsed) return error(Code::NumberOutOfRange);
  return Value::floating(*parsed);
}

Result<std::uint16_t> Parser::hex4() {
  // The subtraction cannot wrap, since i_ never passes the end. With fewer than four bytes left
  // the offset moves to the end, so the error points there.
  if (s_.size() - i_ < 4) {
    i_ = s_.size();
    return error(Code::EofWhileParsingString);
  }
  std::uint16_t n = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = s_[i_++];
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return error(Code::InvalidEscape);
    // Each digit shifts the earlier ones up by four bits: 00e9 goes 0, 0, 0xE, 0xE9.
    n = static_cast<std::uint16_t>((n << 4) | v);
  }
  return n;
}

// After the backslash.
Result<void> Parser::escape(std::string& out) {
  if (at_end()) return error(Code::EofWhileParsingString);
  const char c = s_[i_++];
  switch (c) {
    case '"': out += '"'; return ok();
    case '\\': out += '\\'; return ok();
    case '/': out += '/'; return ok();
    case 'b': out += '\b'; return ok();
    case 'f': out += '\f'; return ok();
    case 'n': out += '\n'; return ok();
    case 'r': out += '\r'; return ok();
    case 't': out += '\t'; return ok();
    case 'u': break;
    default: return error(Code::InvalidEscape);
  }
  const std::uint16_t n = TRY(hex4());
  // A trailing surrogate that comes first has no partner and is refused under the same code as a
  // broken pair.
  if (n >= 0xDC00 && n <= 0xDFFF) return error(Code::LoneLeadingSurrogateInHexEscape);
  if (n < 0xD800 || n > 0xDBFF) {
    text::append_utf8(out, n);
    return ok();
  }
  // A leading surrogate must be followed by an escaped trailing one.
  if (at_end()) return error(Code::EofWhileParsingString);
  if (s_[i_++] != '\\') return error(Code::UnexpectedEndOfHexEscape);
  if (at_end()) return error(Code::EofWhileParsingString);
  if (s_[i_++] != 'u') return error(Code::UnexpectedEndOfHexEscape);
  const std::uint16_t n2 = TRY(hex4());
  if (n2 < 0xDC00 || n2 > 0xDFFF) return error(Code::LoneLeadingSurrogateInHexEscape);
  // Each half carries ten bits above 0x10000. For D83D and DE00 that is 0x3D shifted to 0xF400,
  // joined with 0x200, giving 0x1F600.
  const char32_t cp = 0x10000 + ((static_cast<char32_t>(n - 0xD800) << 10) | (n2 - 0xDC00));
  text::append_utf8(out, cp);
  return ok();
}

Result<std::string> Parser::string_body() {
  std::string out;
  // Start of the bytes not yet copied. Plain stretches are appended in one go when an escape or
  // the closing quote is met.
  std::size_t run = i_;
  for (;;) {
    if (at_end()) return error(Code::EofWhileParsingString);
    const auto c = static_cast<unsigned char>(s_[i_]);
    if (c == '"') {
      out.append(s_.data() + run, i_ - run);
      ++i_;
      return out;
    }
    if (c == '\\') {
      out.append(s_.data() + run, i_ - run);
      ++i_;
      TRY(escape(out));
      // The next stretch starts after the whole escape, whose decoded form is already in out.
      run = i_;
    } else if (c < 0x20) {
      ++i_;
      return error(Code::ControlCharacterWhileParsingString);
    } else if (c < 0x80) {
      ++i_;
    } else {
      // Decoding advances a copy, so on a bad sequence i_ still stands at its first byte and the
      // error names that one.
      std::size_t p = i_;
      if (!text::decode_next(s_, p)) {
        ++i_;
        return error(Code::InvalidUnicodeCodePoint);
      }
      i_ = p;
    }
  }
}

// Reads a scalar, or opens a container (pushes its frame and sets `opened`). White space has been
// skipped and the text has not ended.
Result<Value> Parser::scalar_or_open(std::vector<Frame>& stack, bool& opened) {
  opened = false;
  switch (peek()) {
    case 'n': ++i_; TRY(ident("ull")); return Value();
    case 't': ++i_; TRY(ident("rue")); return Value(true);
    case 'f': ++i_; TRY(ident("alse")); return Value(false);
    case '"': {
      ++i_;
      return Value(TRY(string_body()));
    }
    case '[':
    case '{': {
      // The container about to open is counted too: with a limit of 128, the 128th nested bracket
      // is accepted and the 129th refused.
      if (stack.size() + 1 > max_depth_) return peek_error(Code::RecursionLimitExceeded);
      const bool is_object = peek() == '{';
      ++i_;
      Frame f;
      f.container = is_object ? Value::object() : Value::array();
      stack.push_back(std::move(f));
      opened = true;
      // Only a placeholder; value() ignores it when opened is set.
      return Value();
    }
    default:
      if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
      return peek_error(Code::ExpectedSomeValue);
  }
}

Result<Value> Parser::document() {
  Value done = TRY(value());
  // Finding anything but white space after the value is an error, which is what separates this
  // from value().
  if (skip_ws()) return peek_error(Code::TrailingCharacters);
  return done;
}

// For [1,2] the first turn opens the array and finds an element due. The next reads 1, appends it
// and passes the comma. The last reads 2, appends it, meets the bracket, pops the frame and leaves
// the finished array as the result.
Result<Value> Parser::value() {
  std::vector<Frame> stack;
  Value done;
  // Each turn reads one value where one is expected, then walks up the open containers until one
  // of them expects another value.
  for (;;) {
    if (!skip_ws()) return peek_error(Code::EofWhileParsingValue);
    bool opened = false;
    Value v = TRY(scalar_or_open(stack, opened));
    bool have_value = !opened;
    for (;;) {
      if (have_value) {
        if (stack.empty()) {
          // Set before any white space is skipped, so the end offset lies directly after the
          // value's last byte.
          v.set_offsets(i_, 0);
          done = std::move(v);
          break;
        }
        // Taken afresh in each round, because opening or closing a container changes which frame
        // is on top and may move the frames.
        Frame& top = stack.back();
        if (top.container.is_array()) {
          v.set_offsets(i_, 0);
          top.container.as_array().push_back(std::move(v));
        } else {
          v.set_offsets(i_, top.key_end);
          top.container.as_object().emplace_back(std::move(top.key), std::move(v));
        }
        have_value = false;
      }
      Frame& top = stack.back();
      const bool is_object = top.container.is_object();
      const char close = is_object ? '}' : ']';
      if (!skip_ws()) return peek_error(is_object ? Code::EofWhileParsingObject : Code::EofWhileParsingList);
      char c = peek();
      if (c == close) {
        ++i_;
        // The container has to be moved out before the pop destroys its frame. It then goes round
        // again as an ordinary value for its parent.
        v = std::move(top.container);
        stack.pop_back();
        have_value = true;
        continue;
      }
      if (c == ',' && !top.first) {
        ++i_;
        if (!skip_ws()) return peek_error(Code::EofWhileParsingValue);
        c = peek();
        // Checked only after a comma, so an empty container still closes normally while [1,] is
        // refused.
        if (c == close) return peek_error(Code::TrailingComma);
      } else if (top.first) {
        // The first item needs no comma. In [,1] the comma is left in place and refused on the
        // next turn as not being a value.
        top.first = false;
      } else {
        return peek_error(is_object ? Code::ExpectedObjectCommaOrEnd : Code::ExpectedListCommaOrEnd);
      }
      if (is_object) {
        if (c != '"') return peek_error(Code::KeyMustBeAString);
        ++i_;
        top.key = TRY(string_body());
        // Just past the key's closing quote, before the colon; it is stored with the member once
        // its value is complete.
        top.key_end = i_;
        if (!skip_ws()) return peek_error(Code::EofWhileParsingObject);
        if (peek() != ':') return peek_error(Code::ExpectedColon);
        ++i_;
      }
      break;  // a value is expected next
    }
    // Tells the two ways out of the inner loop apart: a finished outermost value ends the reading,
    // a container expecting another value does not.
    if (have_value && stack.empty()) break;
  }
  return done;
}

}  // namespace

Result<Value> parse(std::string_view text, ParseOptions options) {
  Parser p(text, options.max_depth);
  return p.document();
}

// ---------------------------------------------------------------------------------------------
// Cursor: each step hands the bytes to the parser's own code at the cursor's offset.

bool Cursor::string(std::string& out) {
  if (!next_is('"')) return false;
  // Starts one past the opening quote, as string_body() requires. On failure out is untouched and
  // the cursor still stands at the quote.
  Parser p(s_, max_depth_, i_ + 1);
  auto r = p.string_body();
  if (!r) return false;
  out = std::move(r).value();
  i_ = p.offset();
  return true;
}

bool Cursor::number(Value& out) {
  // The first byte is checked here because Parser::number() looks at it without testing for the
  // end of the text.
  if (!skip_ws() || (s_[i_] != '-' && (s_[i_] < '0' || s_[i_] > '9'))) return false;
  Parser p(s_, max_depth_, i_);
  auto r = p.number();
  if (!r) return false;
  out = std::move(r).value();
  i_ = p.offset();
  return true;
}

template <class T>
bool Cursor::integer(T& out, Result<T> (*read)(const Value&)) {
  Value v;
  // From here the number is consumed, even if read then refuses it. A caller wanting another
  // attempt at it must rewind to a mark taken earlier.
  if (!number(v)) return false;
  auto r = read(v);
  if (r) out = *r;
  return r.ok();
}

bool Cursor::i32(std::int32_t& out) { return integer(out, read_i32); }
bool Cursor::i64(std::int64_t& out) { return integer(out, read_i64); }
bool Cursor::u32(std::uint32_t& out) { return integer(out, read_u32); }

bool Cursor::null() {
  if (!next_is('n')) return false;
  Parser p(s_, max_depth_, i_ + 1);
  if (!p.ident("ull")) return false;
  i_ = p.offset();
  return true;
}

bool Cursor::optional_i64(std::optional<std::int64_t>& out) {
  // A word starting with n that is not null consumes nothing, and i64() then refuses it too.
  if (null()) {
    out.reset();
    return true;
  }
  std::int64_t v = 0;
  if (!i64(v)) return false;
  out = v;
  return true;
}

bool Cursor::value(Value& out) {
  // The parser counts depth from zero, so the containers already open are taken off: with a limit
  // of 128 and 3 open, the value may nest 125 deep. It still sees the whole text, so the offsets
  // it stores are absolute.
  Parser p(s_, max_depth_ - depth_, i_);
  auto r = p.value();
  if (!r) return false;
  out = std::move(r).value();
  i_ = p.offset();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Canonical order

Value canonical_object_order(const Value& v) {
  if (v.is_array()) {
    Array out;
    out.reserve(v.as_array().size());
    for (const auto& e : v.as_array()) out.push_back(canonical_object_order(e));
    return Value(std::move(out));
  }
  // Scalars are copied with their offsets, while rebuilt arrays and objects start with offsets of
  // zero.
  if (!v.is_object()) return v;
  const Object& members = v.as_object();
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices, leaving the members in place. The sort must be stable: equal keys have to stay
  // in document order for the last one to be found below.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return members[a].first < members[b].first;  // std::string compares bytes as unsigned
  });
  Object out;
  out.reserve(members.size());
  // For keys b, a, b with values 1, 2, 3 the order is 1, 0, 2. The first b is skipped because
  // another follows, leaving a as 2 and b as 3.
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Within a run of equal keys the last occurrence wins.
    if (k + 1 < order.size() && members[order[k + 1]].first == members[order[k]].first) continue;
    const Member& m = members[order[k]];
    out.emplace_back(m.first, canonical_object_order(m.second));
  }
  return Value(std::move(out));
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

}  // namespace

void append_escaped(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  // Remembered so that everything written here can be taken back if a bad sequence turns up later.
  const std::size_t start_size = out.size();
  // Most texts need no escaping: find the first byte that does, copy the run before it at once.
  std::size_t first = 0;
  while (first < s.size() && detail::kPlainByte[static_cast<unsigned char>(s[first])]) ++first;
  out += '"';
  if (first == s.size()) {
    out.append(s);
    out += '"';
    return;
  }
  // Begins at zero, not at first, so the plain bytes already scanned go out with the first copy.
  std::size_t run = 0;
  for (std::size_t i = first; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // Output is always valid UTF-8: a text that is not gets U+FFFD for each bad sequence.
      std::size_t p = i;
      if (!text::decode_next(s, p)) {
        // Drops the opening quote and any partial text, then starts over. This relies on
        // to_valid_utf8 returning text that decode_next accepts, or the call would repeat without
        // end.
        out.resize(start_size);
        append_escaped(out, text::to_valid_utf8(s));
        return;
      }
      // The loop adds one, which lands on the byte after the sequence. Valid sequences stay in the
      // current run and are copied unescaped.
      i = p - 1;
      continue;
    }
    if (detail::kPlainByte[c]) continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

void Writer::pretty_before_value() {
  // A value after its key stays on the key's line. Setting comma_ here makes the next key write
  // the separator.
  if (after_key_) {
    after_key_ = false;
    comma_ = true;
    return;
  }
  // An outermost value gets no line break or indent before it.
  if (stack_.empty()) return;
  if (comma_) out_ += ',';
  comma_ = true;
  indent();
}

void Writer::indent() {
  out_ += '\n';
  // The depth is the number of open containers, so two open ones give four spaces. close() pops
  // first, which lines the closing bracket up with the line that opened it.
  out_.append(2 * stack_.size(), ' ');
}

void Writer::escaped_key(std::string_view k) {
  append_escaped(out_, k);
  out_.append(style_ == Style::Pretty ? ": " : ":");
}

Writer& Writer::floating(double v) {
  before_value();
  if (std::isfinite(v)) {
    append_float_json(out_, v);
  } else {
    // NaN and the infinities therefore read back as null, not as a float.
    out_ += "null";  // JSON has no literal for these
  }
  return *this;
}

Writer& Writer::string(std::string_view s) {
  before_value();
  append_escaped(out_, s);
  return *this;
}

// Recurses once per nesting level. Parsed values are bounded by the depth limit, but values built
// in code are as deep as their builder made them.
Writer& Writer::value(const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return null();
    case Value::Type::Bool: return boolean(v.as_bool());
    case Value::Type::UInt: return uinteger(v.as_u64());
    case Value::Type::Int: return integer(v.as_i64());
    case Value::Type::Float: return floating(v.as_f64());
    case Value::Type::String: return string(v.as_string());
    case Value::Type::Array:
      begin_array();
      for (const auto& e : v.as_array()) value(e);
      return end_array();
    case Value::Type::Object:
      begin_object();
      for (const auto& m : v.as_object()) {
        key(m.first);
        value(m.second);
      }
      return end_object();
  }
  return *this;
}

Writer& Writer::raw(std::string_view json_text) {
  before_value();
  // Copied as it stands, with no check or new indentation, so the caller must pass exactly one
  // complete JSON value.
  out_ += json_text;
  return *this;
}

std::string to_string(const Value& v, Writer::Style style) {
  Writer w(style);
  w.value(v);
  return w.take();
}

}  // namespace ostrane::json
