#pragma once
// UTF-8 helpers. Offsets elsewhere in the engine count Unicode scalar values, so decoding is
// strict: overlong forms, surrogates and code points past U+10FFFF are invalid.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrane::text {

// Decodes the scalar value at s[pos]; on success advances pos past it. On invalid input
// returns none and leaves pos unchanged.
std::optional<char32_t> decode_next(std::string_view s, std::size_t& pos);

bool is_valid_utf8(std::string_view s);

// Number of scalar values; none when s is not valid UTF-8.
std::optional<std::size_t> count_scalars(std::string_view s);

// Byte offset of scalar value `index` (index == count gives s.size()); none when the text
// ends first or is invalid before that point.
std::optional<std::size_t> byte_offset_of_scalar(std::string_view s, std::size_t index);

// Appends the UTF-8 encoding of a scalar value (a surrogate or value past U+10FFFF appends U+FFFD).
void append_utf8(std::string& out, char32_t cp);

// The text with every invalid sequence replaced by U+FFFD (one per maximal invalid subpart).
std::string to_valid_utf8(std::string_view s);

}  // namespace ostrane::text
