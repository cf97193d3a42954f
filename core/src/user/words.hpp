#pragma once
// Word rules over verse text. Offsets count Unicode scalar values, end exclusive. A word is a
// maximal run of characters without the Unicode White_Space property; punctuation belongs to
// the word it touches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "refs/verse_range.hpp"

namespace ostrane::user::words {

bool is_white_space(char32_t c);
// Unicode Alphabetic, or general category Nd, Nl or No.
bool is_alphanumeric(char32_t c);

// The selection widened to the whole words it touches, none when it holds no word.
std::optional<Span> snap(std::string_view text, std::uint32_t start, std::uint32_t end);
// True when everything outside the span is white space.
bool covers_every_word(std::string_view text, Span span);
// Scalar values start..end, none when end < start or end is past the text.
std::optional<std::string> slice(std::string_view text, std::uint32_t start, std::uint32_t end);
// Where the quote stands now as whole words; when it stands in several places, only the one
// at the hint is taken, otherwise none. Letter case counts, unless the quote stands nowhere as
// written: then its places ignoring case are taken by the same rules.
std::optional<Span> locate(std::string_view text, std::string_view quote, std::uint32_t hint);
// True when the quote occurs in the text with letter case ignored (simple case folding).
bool contains_ignoring_case(std::string_view text, std::string_view quote);

// Length in scalar values (invalid sequences count as one U+FFFD each).
std::uint32_t length(std::string_view text);

}  // namespace ostrane::user::words
