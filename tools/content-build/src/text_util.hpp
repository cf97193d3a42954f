#pragma once
// Small text helpers of the builder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ostrane/result.hpp"

namespace ostrane::content_build {

// Every run of ASCII white space (line breaks included) becomes one U+0020.
std::string collapse_spaces(std::string_view s);
std::string trim(std::string_view s);
// Collapsed and trimmed.
std::string clean(std::string_view s);

// Unicode normalisation form C; an error when the text is not valid UTF-8.
Result<std::string> to_nfc(std::string_view s);
bool is_nfc(std::string_view s);

// How often `word` stands in `s`, occurrences not overlapping.
int count_occurrences(std::string_view s, std::string_view word);

// Full Unicode upper case (root locale); the input must be valid UTF-8.
std::string to_upper(std::string_view s);

// Scalar-value views; the input must be valid UTF-8.
std::u32string to_u32(std::string_view s);
std::string to_utf8(std::u32string_view s);

// The first character a verse text must never hold, or none.
std::optional<char32_t> forbidden_char(std::string_view s);

}  // namespace ostrane::content_build
