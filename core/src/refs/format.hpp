#pragma once
// Reference text for people: "John 3:16", "1 John 3:16–18", "Genesis 1–2", "1Jn 3:16-18".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "refs/verse_range.hpp"

namespace ostrane::refs {

// Book label and dash: full = refName and en dash, short = abbrev and en dash,
// compact = slug with its first letter upper-cased and "-".
enum class RefStyle : std::uint8_t { Full, Short, Compact };

// Variant names as JSON reads them, in declaration order.
inline constexpr std::array<std::string_view, 3> REF_STYLE_NAMES = {"full", "short", "compact"};

namespace format {

// None when the ends lie in different books or the start's book is not 1..66. Chapter and
// verse parts are otherwise written as they stand, so labels of stored ids always format.
std::optional<std::string> format(const VerseRange& range, RefStyle style);

// The whole chapter in the given style ("Psalm 117"); none for a book or chapter outside the
// canon.
std::optional<std::string> format_chapter(std::int64_t book, std::int64_t chapter, RefStyle style);

}  // namespace format
}  // namespace ostrane::refs

namespace ostrane {
using refs::RefStyle;
}  // namespace ostrane
