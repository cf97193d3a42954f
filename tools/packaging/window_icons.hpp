#pragma once
// The brand mark rasterised at 32, 64, 128 and 256 px, as PNG files compiled into the program.
#include <string_view>
#include <vector>

namespace ostrane::platform {

const std::vector<std::string_view>& window_icon_pngs();

}  // namespace ostrane::platform
