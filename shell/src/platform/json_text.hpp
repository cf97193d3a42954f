#pragma once
// Small JSON text helpers for the platform layer (the page's payloads travel as JSON text).
#include <optional>
#include <string>
#include <string_view>


namespace ostrane::platform {

// A JSON string literal for text, safe to embed in a script: quotes, backslashes and control
// characters escaped as JSON requires, and U+2028/U+2029 escaped as well (older script parsers
// end a line there). Bytes that are not valid UTF-8 become U+FFFD, one per maximal invalid
// subpart, as everywhere else text reaches a page. (Paths are refused instead: see path_json.)
std::string json_quote(std::string_view text);

// A file system path for a page, as a JSON string; none when it is not valid UTF-8, since a
// repaired name would be a different file. The page is then told unusable_path_sentence(path),
// which names the path in display form.
std::optional<std::string> path_json(std::string_view path);
std::string unusable_path_sentence(std::string_view path);

}  // namespace ostrane::platform
