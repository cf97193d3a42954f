#pragma once
// Small JSON text helpers for the platform layer (the page's payloads travel as JSON text).
#include <optional>
#include <string>
#include <string_view>

namespace ostrane::platform {

// A JSON string literal for UTF-8 text, safe to embed in a script: quotes, backslashes and
// control characters escaped as JSON requires, and U+2028/U+2029 escaped as well (older script
// parsers end a line there). None when the text is not valid UTF-8.
std::optional<std::string> json_quote(std::string_view text);

}  // namespace ostrane::platform
