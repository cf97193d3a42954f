#pragma once
// Reading what a user types as a place in the text: "Gen. 1", "1john 3:16-18", "jude 5".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ostrane/canon.hpp"
#include "refs/jump.hpp"

namespace ostrane::refs::parse {

struct Token {
  enum class Kind : std::uint8_t { Word, Number, Separator, Comma, Dash, Semicolon, Space, Other };
  Kind kind = Kind::Other;
  std::string word;          // Word: lower-cased letters
  std::uint32_t number = 0;  // Number: saturated at 4294967295
  char32_t ch = 0;           // Other: the character (U+FFFD for an invalid byte)

  static Token make(Kind kind) { Token t; t.kind = kind; return t; }
  bool operator==(const Token&) const = default;
};

// A chapter (or lone number) with an optional verse.
struct Part {
  std::uint32_t first = 0;
  std::optional<std::uint32_t> second;
  bool operator==(const Part&) const = default;
};

// A range fitted into one book; clamped when a typed verse was past its chapter's end.
struct Fitted {
  VerseRange range;
  bool clamped = false;
  bool operator==(const Fitted&) const = default;
};

std::vector<Token> tokenize(std::string_view text);

// The book key ("1john", "songofsolomon") starting at pos; pos moves past what was read.
std::optional<std::string> read_book_key(std::span<const Token> tokens, std::size_t& pos);

// Spaces, a number, then an optional verse ("3:16", "3.16", "3,16", "3 : 16", "3 16");
// pos moves only on success.
std::optional<Part> read_part(std::span<const Token> tokens, std::size_t& pos);

std::variant<Fitted, InvalidReason> range_for_book(const CanonBook& book, const std::optional<Part>& start,
                                                   const std::optional<Part>& end);

// None: not a reference.
std::optional<JumpResult> parse_jump_tokens(std::span<const Token> tokens);
std::optional<JumpResult> parse_jump(std::string_view text);

// A corrected exact range when the book name is a near miss and the input is otherwise a
// reference; none when parse_jump has an outcome.
std::optional<VerseRange> suggest_jump(std::string_view text);

}  // namespace ostrane::refs::parse
