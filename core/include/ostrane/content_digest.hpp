#pragma once
// The verses digest of the content database this build ships. Changing any verse text changes
// it, so updating this value is always a deliberate edit (a test compares it with the built file).
#include <string_view>

namespace ostrane {

inline constexpr std::string_view kExpectedVersesSha256 =
    "147c99193ec94655069afa6024f6d090d167a87de32ffc4696dfe91d9c358c83";

}  // namespace ostrane
