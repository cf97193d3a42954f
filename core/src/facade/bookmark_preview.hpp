#pragma once
// The short preview of a bookmarked verse's text.
#include <string>
#include <string_view>

namespace ostrane::facade {

// The text itself up to 90 scalar values; longer, its first 90, cut before their last space
// when that space lies past byte 45 of them, then "…".
std::string bookmark_preview(std::string_view verse_text);

}  // namespace ostrane::facade
