#pragma once
// The few Unicode properties reference reading needs, one code point at a time.
#include <string>
#include <string_view>

namespace ostrane::refs::unicode {

bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
// The fixed White_Space list (U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(char32_t c);
// Appends the full lower-case mapping of c alone (no context rules).
void append_lower(std::string& out, char32_t c);
// Decodes the scalar value at s[pos] and advances; an invalid byte reads as U+FFFD and
// advances by one, so every input makes progress.
char32_t next_scalar(std::string_view s, std::size_t& pos);

}  // namespace ostrane::refs::unicode
