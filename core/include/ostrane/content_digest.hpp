#pragma once
// The verses digest of the content database this build ships. Changing any verse text changes
// it, so updating this value is always a deliberate edit (a test compares it with the built file).
#include <string_view>

namespace ostrane {

inline constexpr std::string_view kExpectedVersesSha256 =
    "4249464de5c9e2d371f2e833df9b13904f758f86fcdaf309e371e3fc258000af";

}  // namespace ostrane
